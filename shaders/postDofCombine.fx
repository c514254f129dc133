// Depth of field: the scene where it is in focus, the latest (blurred) result where it is not,
// by the distance read from the position slot.

texture g_txSceneColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSrcColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txScenePosition { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
// x moves the focus and y widens the sharp zone, in view-space units (0: the defaults below).
float4 g_vFocus = { 0, 0, 0, 0 };
float g_fFocusDistance = 5.0;
float g_fFocusRange = 10.0;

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

pixelshader DofPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 sharp = texture(g_txSceneColor, vTex1);
    vec4 blurred = texture(g_txSrcColor, vTex0);
    // The position slot holds view-space positions; z is the distance along the view.
    float z = texture(g_txScenePosition, vTex1).z;
    float range = max(g_fFocusRange + g_vFocus.y, 0.001);
    float amount = clamp(abs(z - (g_fFocusDistance + g_vFocus.x)) / range, 0.0, 1.0);
    kvtColor = vec4(mix(sharp.rgb, blurred.rgb, amount), sharp.a);
}
%}

technique PostProcess
<
    int nRenderTarget = 0;
    string Parameter0 = "g_vFocus";
    int Parameter0Size = 1;
>
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = DofPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
