// The composite: draws the chain's final picture onto the back buffer, texel for pixel.
//
// RenderGlow draws the end of the glow list in one pass instead of three full-screen ones (the
// resample of the quarter-size glow back to the screen, its blend over the scene, and the copy):
// it reads the quarter-size glow where the resample would have read it, rounds that to the 8 bits
// the resample's target held, and blends it over the scene as postColorBlend.fx does.

texture g_txScene { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSceneColor { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
texture g_txSrcColor { MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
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

pixelshader CopyPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    kvtColor = texture(g_txScene, vTex1);
}
%}

pixelshader GlowPS
{%
in vec2 vTex0;
in vec2 vTex1;
void main()
{
    vec4 scene = texture(g_txSceneColor, vTex1);
    vec4 glow = floor(texture(g_txSrcColor, vTex0) * 255.0 + 0.5) / 255.0;
    vec3 light = clamp(glow.rgb * g_vBlendAmount.x, 0.0, 1.0);
    kvtColor = vec4(scene.rgb + light * (1.0 - scene.rgb), scene.a);
}
%}

technique RenderNoLight
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = CopyPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}

technique RenderGlow
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = GlowPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
