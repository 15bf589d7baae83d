@shader Hidden/DepthMap
@tags RenderType=Opaque Queue=Geometry

// The light camera's replacement: window depth (0 at its near plane, 1 at its far plane) enc
// into the four 8-bit channels. The target clears to white, which unpacks beyond every depth.
// Shadows/DepthMapReceiver unpacks it and compares with its own depth.

@pass ForwardBase cull=off zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
out vec4 fragColor;

vec4 packDepth(float depth) {
    vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(depth, 0.999999));
    return enc - enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}

void main() {
    fragColor = packDepth(gl_FragCoord.z);
}
