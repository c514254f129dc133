// Horizontal 5-tap Gaussian blur (sigma 1 pixel) of the latest colour result.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// Tap positions in pixels; the chain turns them into texture offsets at load.
float2 g_avSampleOffsetsPixels[5] = { -2, 0, -1, 0, 0, 0, 1, 0, 2, 0 };
float2 g_avSampleOffsets[5] < string ConvertPixelsToTexels = "g_avSampleOffsetsPixels"; >;
float g_afSampleWeights[5] = { 0.054489, 0.244201, 0.402620, 0.244201, 0.054489 };
float g_fBlurScale = 1;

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

pixelshader BlurPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 5; ++i)
        sum += texture(g_txSrcColor, vTex0 + g_avSampleOffsets[i]) * g_afSampleWeights[i];
    kvtColor = sum * g_fBlurScale;
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = BlurPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
