// A weighted mean of four inputs: scene colour, latest colour, scene normals, scene positions.

texture g_txSceneColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSrcColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSceneNormal { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txScenePosition { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
// Weights of the scene colour, the latest colour result, the scene normals and positions.
float4 g_vWeights = { 1, 1, 0, 0 };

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

pixelshader Combine4PS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec3 sum = texture(g_txSceneColor, vTex1).rgb * g_vWeights.x
             + texture(g_txSrcColor, vTex0).rgb * g_vWeights.y
             + texture(g_txSceneNormal, vTex1).rgb * g_vWeights.z
             + texture(g_txScenePosition, vTex1).rgb * g_vWeights.w;
    kvtColor = vec4(sum / max(g_vWeights.x + g_vWeights.y + g_vWeights.z + g_vWeights.w, 1.0), 1.0);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vWeights";
    int Parameter0Size = 4;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = Combine4PS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
