// The brightness of the latest colour result as grey.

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

pixelshader MonochromePS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 c = texture(g_txSrcColor, vTex0);
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    kvtColor = vec4(y, y, y, c.a);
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
        PixelShader = MonochromePS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
