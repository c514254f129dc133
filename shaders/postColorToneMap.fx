// Compresses bright colour into the displayable range.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// x adds stops of exposure (0: none).
float4 g_vExposure = { 0, 0, 0, 0 };
float g_fWhite = 1.5;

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

pixelshader ToneMapPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 c = texture(g_txSrcColor, vTex0);
    vec3 x = c.rgb * exp2(g_vExposure.x);
    // Reinhard's curve with a white point: values up to the white point map into 0..1.
    vec3 mapped = x * (1.0 + x / (g_fWhite * g_fWhite)) / (1.0 + x);
    kvtColor = vec4(mapped, c.a);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vExposure";
    int Parameter0Size = 1;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = ToneMapPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
