// Horizontal 13-tap Gaussian blur (sigma 3 pixels) of the latest colour result.

// Every tap lands on a texel's centre (whole-pixel offsets from a pixel's own centre), where a
// linear filter gives the nearest texel: point sampling reads the same values for a fraction
// of the work.
texture g_txSrcColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
// Tap positions in pixels; the chain turns them into texture offsets at load.
float2 g_avSampleOffsetsPixels[13] = { -6, 0, -5, 0, -4, 0, -3, 0, -2, 0, -1, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0 };
float2 g_avSampleOffsets[13] < string ConvertPixelsToTexels = "g_avSampleOffsetsPixels"; >;
float g_afSampleWeights[13] = { 0.018544, 0.034167, 0.056332, 0.083109, 0.109719, 0.129618, 0.137023, 0.129618, 0.109719, 0.083109, 0.056332, 0.034167, 0.018544 };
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
    for (int i = 0; i < 13; ++i)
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
