// Grows a quarter-size colour result back to the whole screen with bilinear filtering.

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

pixelshader UpFilterPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    kvtColor = texture(g_txSrcColor, vTex0);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
>
{
    pass P0 < float fScaleX = 4.0; float fScaleY = 4.0; >
    {
        VertexShader = QuadVS;
        PixelShader = UpFilterPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
