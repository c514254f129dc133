// Adds the latest colour result to the scene.

texture g_txSceneColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSrcColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
// x and y add to the weights of the scene and of the latest result (both 1 at zero).
float4 g_vCombine = { 0, 0, 0, 0 };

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

pixelshader CombinePS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 scene = texture(g_txSceneColor, vTex1);
    vec4 source = texture(g_txSrcColor, vTex0);
    kvtColor = vec4(scene.rgb * (1.0 + g_vCombine.x) + source.rgb * (1.0 + g_vCombine.y), scene.a);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vCombine";
    int Parameter0Size = 1;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = CombinePS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
