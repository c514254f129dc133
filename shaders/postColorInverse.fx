// The negative of the latest colour result.

texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };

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

pixelshader InversePS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 c = texture(g_txSrcColor, vTex0);
    kvtColor = vec4(1.0 - c.rgb, c.a);
}
%}

technique PostProcess
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = InversePS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
