// White where the scene's normals turn sharply (creases and silhouettes), black elsewhere.

texture g_txSceneNormal { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
// Tap positions in pixels; the chain turns them into texture offsets at load.
float2 g_avSampleOffsetsPixels[8] = { -1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1 };
float2 g_avSampleOffsets[8] < string ConvertPixelsToTexels = "g_avSampleOffsetsPixels"; >;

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

pixelshader NormalEdgePS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec3 centre = texture(g_txSceneNormal, vTex1).rgb * 2.0 - 1.0;
    float v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = 1.0 - dot(texture(g_txSceneNormal, vTex1 + g_avSampleOffsets[i]).rgb * 2.0 - 1.0, centre);
    // Sobel on the eight neighbours: 0 1 2 / 3 . 4 / 5 6 7
    float gx = -v[0] - 2.0 * v[3] - v[5] + v[2] + 2.0 * v[4] + v[7];
    float gy = -v[0] - 2.0 * v[1] - v[2] + v[5] + 2.0 * v[6] + v[7];
    float edge = clamp(abs(gx) + abs(gy), 0.0, 1.0);
    kvtColor = vec4(edge, edge, edge, 1.0);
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
        PixelShader = NormalEdgePS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
