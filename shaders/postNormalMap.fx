// Shows the scene's normals as colours.

texture g_txSceneNormal { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };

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

pixelshader NormalMapPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    kvtColor = vec4(texture(g_txSceneNormal, vTex1).rgb, 1.0);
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
        PixelShader = NormalMapPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
