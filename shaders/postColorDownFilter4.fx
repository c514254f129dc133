// Shrinks the latest colour result to a quarter of the screen in each direction, each pixel
// the mean of a 4 x 4 block, keeping only what is bright enough to glow: the glow is this
// result blurred and laid back over the scene, and letting the mid tones through would wash
// every light surface (paper, fibres, walls) out to white.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// Tap positions in pixels; the chain turns them into texture offsets at load.
float2 g_avSampleOffsetsPixels[4] = { -1, -1, 1, -1, -1, 1, 1, 1 };
float2 g_avSampleOffsets[4] < string ConvertPixelsToTexels = "g_avSampleOffsetsPixels"; >;
// Brightness (luma) from which a pixel starts to glow; at full white it glows entirely, so
// pure black and pure white come through unchanged.
float g_fGlowThreshold = 0.75;

vertexshader QuadVS
{%
out vec2 vTex0; // follows the extent of the previous passes
out vec2 vTex1; // always the whole screen
void main()
{
    gl_Position = kvtClipFromPixels(kvtPosition);
    vTex0 = kvtTexCoord0.xy;
    vTex1 = kvtTexCoord1.xy;
}
%}

pixelshader DownFilterPS
{%
in vec2 vTex0;
in vec2 vTex1;
vec4 Bright(vec4 c)
{
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(c.rgb * smoothstep(g_fGlowThreshold, 1.0, luma), c.a);
}

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 4; ++i)
        sum += Bright(texture(g_txSrcColor, vTex0 + g_avSampleOffsets[i]));
    kvtColor = sum * 0.25;
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
>
{
    pass P0 < float fScaleX = 0.25; float fScaleY = 0.25; >
    {
        VertexShader = QuadVS;
        PixelShader = DownFilterPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
