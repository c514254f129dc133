// Lays the latest colour result (the glow) over the scene, scaled by the blend amount. The glow
// is screened on rather than added: it lifts the dark parts round a bright shape as much as an
// addition would but brings light parts only towards white, so a glowing area keeps its detail
// instead of clipping flat.

texture g_txSceneColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSrcColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
// x: how much of the glow is added to the scene (0: the scene alone, 1: the full glow).
float4 g_vBlendAmount = { 0, 0, 0, 0 };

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

pixelshader BlendPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 scene = texture(g_txSceneColor, vTex1);
    vec4 glow = texture(g_txSrcColor, vTex0);
    vec3 light = clamp(glow.rgb * g_vBlendAmount.x, 0.0, 1.0);
    kvtColor = vec4(scene.rgb + light * (1.0 - scene.rgb), scene.a);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vBlendAmount";
    int Parameter0Size = 1;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = BlendPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
