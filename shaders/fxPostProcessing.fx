// The composite: draws the chain's final picture onto the back buffer, texel for pixel.

texture g_txScene { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };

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
