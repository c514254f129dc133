// Shrinks the latest colour result to a quarter of the screen in each direction,
// each pixel the mean of a 4 x 4 block.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// Tap positions in pixels; the chain turns them into texture offsets at load.
float2 g_avSampleOffsetsPixels[4] = { -1, -1, 1, -1, -1, 1, 1, 1 };
float2 g_avSampleOffsets[4] < string ConvertPixelsToTexels = "g_avSampleOffsetsPixels"; >;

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
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 4; ++i)
        sum += texture(g_txSrcColor, vTex0 + g_avSampleOffsets[i]);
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
