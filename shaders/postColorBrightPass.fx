// Keeps what is brighter than the threshold, rescaled to the full range.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// x raises (or lowers) the threshold above which colour passes.
float4 g_vBrightOffset = { 0, 0, 0, 0 };
float g_fThreshold = 0.5;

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

pixelshader BrightPassPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 c = texture(g_txSrcColor, vTex0);
    float threshold = clamp(g_fThreshold + g_vBrightOffset.x, 0.0, 0.99);
    kvtColor = vec4(max(c.rgb - threshold, 0.0) / (1.0 - threshold), c.a);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vBrightOffset";
    int Parameter0Size = 1;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = BrightPassPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
