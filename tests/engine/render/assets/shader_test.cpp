/*
 * Follows a shader description from text to compiled program: parsing and its errors, includes,
 * keyword variants, the program cache and the library that finds shaders by name. Parsing inserts
 * the includes and records where stages start; a variant then adds a prologue and #line markers,
 * and the device compiles the result. The line tests read those markers back and compare the text
 * with the source files, since compiler messages rely on the same numbers. Asset root, current
 * device, log capture and shader library are shared state, so tests set them through scopes or
 * clear them around their checks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/render/assets/shader.h"
#include "test_support.h"

namespace engine {
namespace {

using test::AssetRootScope;
using test::CountingDevice;
using test::DeviceScope;
using test::TempDir;

// Splits on newlines. A final newline adds no empty last entry, so entry i is line i + 1 of the
// text, which the line mapping checks depend on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        out.push_back(l);
    }
    return out;
}

// A file that can't be opened gives an empty string, so a missing fixture shows up as a failed
// parse in the calling test, not here.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Parses with the fixtures as the asset folder (for @include); fails the test on error.
std::shared_ptr<Shader> parseOk(const std::string& text, const std::string& file = "t.shader") {
    // The scope ends when this function returns, so includes have to be resolved during the parse;
    // later variantSource calls run without this asset root.
    AssetRootScope root(test::fixtures());
    std::string error;
    auto s = Shader::parse(text, file, &error);
    EXPECT_NE(s, nullptr) << error;
    return s;
}

// Returns the message of a parse that must fail. If the text parses after all, the test is marked
// failed but goes on, and the message checks run on whatever was left in the string.
std::string parseError(const std::string& text) {
    AssetRootScope root(test::fixtures());
    std::string error;
    auto s = Shader::parse(text, "t.shader", &error);
    EXPECT_EQ(s, nullptr) << "parsed:\n" << text;
    return error;
}

// The smallest shader the tests use, with one pass P. Its first line is 16 characters long
// including the newline, and several tests cut off exactly that much to put their own header in
// front, so changing the name here breaks them. Error tests also count on its line numbers.
const char* const kMinimal =
    "@shader Minimal\n"
    "@pass P\n"
    "@vertex\n"
    "void main() { gl_Position = vec4(0.0); }\n"
    "@fragment\n"
    "out vec4 c;\n"
    "void main() { c = vec4(1.0); }\n";

// ---- parsing ----

TEST(ShaderParse, FullDescription) {
    const std::string text = readFile(test::fixtures() / "shaders" / "unlit.shader");
    auto s = parseOk(text, "unlit.shader");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "Test/Unlit");
    EXPECT_EQ(s->file(), "unlit.shader");
    EXPECT_EQ(s->tag("RenderType"), "Opaque");
    EXPECT_EQ(s->tag("Queue"), "Geometry");
    // Lookups that find nothing have their own answers: an empty string for a tag, nullptr for a
    // property and -1 for a pass.
    EXPECT_EQ(s->tag("Missing"), "");
    EXPECT_EQ(s->renderQueue(), 2000);
    EXPECT_EQ(s->keywords(), (std::vector<std::string>{"FOG_ON", "TINT"}));
    ASSERT_EQ(s->properties().size(), 3u);
    const ShaderProperty* tex = s->property("_MainTex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->type, ShaderProperty::Type::Texture);
    EXPECT_EQ(tex->defaultTexture, "white");
    const ShaderProperty* color = s->property("_Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type, ShaderProperty::Type::Color);
    EXPECT_EQ(color->defaultValue, Vector4(1, 0.5f, 0.25f, 1));
    const ShaderProperty* mats = s->property("_meshMatrices");
    ASSERT_NE(mats, nullptr);
    EXPECT_EQ(mats->type, ShaderProperty::Type::MatrixArray);
    EXPECT_EQ(mats->arraySize, 256);
    EXPECT_EQ(s->property("_Nope"), nullptr);

    ASSERT_EQ(s->passes().size(), 2u);
    EXPECT_EQ(s->findPass("ForwardBase"), 0);
    EXPECT_EQ(s->findPass("ShadowCaster"), 1);
    EXPECT_EQ(s->findPass("Nope"), -1);
    // True here, where there is a pass named ShadowCaster; the property test below expects false
    // from a shader whose only pass is P.
    EXPECT_TRUE(s->castsShadows());
    const ShaderPass& base = s->passes()[0];
    EXPECT_EQ(base.state.cull, CullMode::Back);
    // One-based lines of the shader file at which the stage text begins. The variant test expects
    // the same two numbers, 11 and 20, in the #line markers.
    EXPECT_EQ(base.vertexLine, 11);
    EXPECT_EQ(base.fragmentLine, 20);
    EXPECT_NE(base.vertexSource.find("gl_Position = u_ModelViewProjection"), std::string::npos);
    EXPECT_NE(base.fragmentSource.find("vec4 tint(vec4 c)"), std::string::npos);
    const ShaderPass& shadow = s->passes()[1];
    EXPECT_TRUE(shadow.state.depthWrite);
    EXPECT_FALSE(shadow.state.colorWrite);
}

TEST(ShaderParse, PropertyKindsAndDefaults) {
    auto s = parseOk(
        "@shader Props\n"
        "@property _F float 0.5\n"
        "@property _F0 float\n"
        "@property _C3 color 0.1 0.2 0.3\n"
        "@property _C0 color\n"
        "@property _V vector 1 2 3 4\n"
        "@property _T0 texture\n"
        "@property _TB texture black\n"
        "@property _BumpMap texture bump\n"
        "@property _M matrix\n"
        "@property _Arr matrixarray 16   // trailing comment\n" +
        std::string(kMinimal).substr(std::string("@shader Minimal\n").size()));
    ASSERT_NE(s, nullptr);
    // What a left-out default becomes depends on the type: a float is 0, a color is opaque white
    // and a texture is "white". A color given three numbers gets alpha 1.
    EXPECT_EQ(s->property("_F")->defaultValue.x, 0.5f);
    EXPECT_EQ(s->property("_F0")->defaultValue.x, 0.0f);
    EXPECT_EQ(s->property("_C3")->defaultValue, Vector4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(s->property("_C0")->defaultValue, Vector4(1.0f));
    EXPECT_EQ(s->property("_V")->type, ShaderProperty::Type::Vector);
    EXPECT_EQ(s->property("_V")->defaultValue, Vector4(1, 2, 3, 4));
    EXPECT_EQ(s->property("_T0")->defaultTexture, "white");
    EXPECT_EQ(s->property("_TB")->defaultTexture, "black");
    EXPECT_EQ(s->property("_BumpMap")->defaultTexture, "bump");
    EXPECT_EQ(s->property("_M")->type, ShaderProperty::Type::Matrix);
    // The trailing comment on this property's line must be cut before the size is read, or it
    // would count as extra arguments.
    EXPECT_EQ(s->property("_Arr")->arraySize, 16);
    EXPECT_FALSE(s->castsShadows());
}

TEST(ShaderParse, PassOptions) {
    auto s = parseOk(
        "@shader Opts\n"
        "@pass A cull=off blend=alpha zwrite=off ztest=always colormask=on\n"
        "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n"
        "@pass B cull=front blend=additive ztest=equal\n"
        "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n"
        "@pass C ztest=less\n"
        "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n");
    ASSERT_NE(s, nullptr);
    // Passes keep their order in the file, so index 0 is A, 1 is B and 2 is C.
    const RenderState& a = s->passes()[0].state;
    EXPECT_EQ(a.cull, CullMode::Off);
    EXPECT_EQ(a.blend, BlendMode::Alpha);
    EXPECT_FALSE(a.depthWrite);
    EXPECT_EQ(a.depthTest, CompareFunction::Always);
    EXPECT_TRUE(a.colorWrite);
    const RenderState& b = s->passes()[1].state;
    EXPECT_EQ(b.cull, CullMode::Front);
    EXPECT_EQ(b.blend, BlendMode::Additive);
    EXPECT_EQ(b.depthTest, CompareFunction::Equal);
    const RenderState& c = s->passes()[2].state;
    EXPECT_EQ(c.depthTest, CompareFunction::Less);
    EXPECT_EQ(c.cull, CullMode::Back);  // defaults
    EXPECT_EQ(c.blend, BlendMode::Opaque);
    EXPECT_TRUE(c.depthWrite);
}

TEST(ShaderParse, Queues) {
    // A queue is a known name in either case, a name with an offset, or a plain number.
    // Transparent-10 gives 3000 - 10 = 2990.
    const std::pair<const char*, int> cases[] = {
        {"Background", 1000},     {"Geometry", 2000}, {"AlphaTest", 2450},
        {"Transparent", 3000},    {"Overlay", 4000},  {"Geometry+1", 2001},
        {"Transparent-10", 2990}, {"3100", 3100},     {"transparent", 3000},
    };
    for (const auto& [queue, expected] : cases) {
        auto s = parseOk("@shader Q\n@tags Queue=" + std::string(queue) + "\n" +
                         std::string(kMinimal).substr(16));
        ASSERT_NE(s, nullptr) << queue;
        EXPECT_EQ(s->renderQueue(), expected) << queue;
    }
    // Without a Queue tag the shader lands in the same queue as Geometry.
    auto none = parseOk(kMinimal);
    EXPECT_EQ(none->renderQueue(), 2000);
}

TEST(ShaderParse, CrLfAndIndentedDirectives) {
    auto s = parseOk(
        "@shader Crlf\r\n  @pass P\r\n\t@vertex\r\nvoid main() {}\r\n@fragment\r\n"
        "void main() {}\r\n");
    ASSERT_NE(s, nullptr);
    // A carriage return left on the line would end up in the name, and further down in the code
    // handed to the compiler.
    EXPECT_EQ(s->name(), "Crlf");
    EXPECT_EQ(s->passes()[0].vertexSource.find('\r'), std::string::npos);
}

// One broken shader text with the place and the part of the message it must produce. The first
// field only labels failures in the test output.
struct ErrorCase {
    const char* what;
    std::string text;
    std::string where;    // "t.shader:N" or "include/x.glsl:N"
    std::string message;  // part of the message
};

TEST(ShaderParse, ErrorsNameFileAndLine) {
    const std::string pass = "@pass P\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    // Errors about something absent point at the line that opened the unfinished item, not at the
    // end of the text: a shader without passes is blamed on its @shader line, a missing stage on
    // its @pass line and an empty stage on its @vertex line. Errors inside an include name the
    // include file and its own line, so the cycle is reported in cycle_b.glsl, where the loop
    // closes.
    const ErrorCase cases[] = {
        {"unknown directive", "@shader A\n@pas P\n", "t.shader:2", "unknown directive @pas"},
        {"unknown directive first", "@shadr A\n", "t.shader:1", "unknown directive @shadr"},
        {"empty file", "", "t.shader:1", "missing @shader"},
        {"only comments", "// nothing\n\n", "t.shader:1", "missing @shader"},
        {"directive before @shader", "\n@pass P\n", "t.shader:2", "@pass before @shader"},
        {"code before @shader", "// c\nvoid main() {}\n", "t.shader:2", "code before @shader"},
        {"@shader without name", "@shader\n" + pass, "t.shader:1", "@shader needs a name"},
        {"second @shader", "@shader A\n@shader B\n", "t.shader:2", "second @shader"},
        {"no pass", "@shader A\n@keywords X\n", "t.shader:1", "has no @pass"},
        {"bad tag", "@shader A\n@tags RenderType\n", "t.shader:2", "bad tag \"RenderType\""},
        {"bad queue", "@shader A\n@tags Queue=Sometimes\n", "t.shader:2",
         "bad Queue \"Sometimes\""},
        {"bad keyword", "@shader A\n@keywords FOG-ON\n", "t.shader:2", "bad keyword \"FOG-ON\""},
        {"property without type", "@shader A\n@property _X\n", "t.shader:2", "bad property"},
        {"property unknown type", "@shader A\n\n@property _X int 1\n", "t.shader:3",
         "bad property _X: unknown type \"int\""},
        {"property bad name", "@shader A\n@property 9X float\n", "t.shader:2",
         "bad property name \"9X\""},
        {"property not a number", "@shader A\n@property _F float abc\n", "t.shader:2",
         "bad property _F: \"abc\" is not a number"},
        {"property too many", "@shader A\n@property _F float 1 2\n", "t.shader:2",
         "bad property _F"},
        {"color with two", "@shader A\n@property _C color 1 2\n", "t.shader:2", "bad property _C"},
        {"vector with three", "@shader A\n@property _V vector 1 2 3\n", "t.shader:2",
         "bad property _V"},
        {"texture default", "@shader A\n@property _T texture grey\n", "t.shader:2",
         "texture default \"grey\""},
        {"matrix with values", "@shader A\n@property _M matrix 1\n", "t.shader:2",
         "bad property _M"},
        {"matrixarray without size", "@shader A\n@property _A matrixarray\n", "t.shader:2",
         "bad property _A"},
        {"matrixarray bad size", "@shader A\n@property _A matrixarray -3\n", "t.shader:2",
         "matrixarray size \"-3\""},
        {"property twice", "@shader A\n@property _F float\n@property _F color\n", "t.shader:3",
         "property _F declared twice"},
        {"pass without name", "@shader A\n@pass cull=off\n", "t.shader:2", "@pass needs a name"},
        {"pass bad cull", "@shader A\n@pass P cull=sideways\n", "t.shader:2",
         "bad pass option \"cull=sideways\""},
        {"pass bad blend", "@shader A\n@pass P blend=screen\n", "t.shader:2",
         "bad pass option \"blend=screen\""},
        {"pass bad zwrite", "@shader A\n@pass P zwrite=maybe\n", "t.shader:2",
         "bad pass option \"zwrite=maybe\""},
        {"pass bad ztest", "@shader A\n@pass P ztest=greater\n", "t.shader:2",
         "bad pass option \"ztest=greater\""},
        {"pass unknown option", "@shader A\n@pass P stencil=on\n", "t.shader:2",
         "bad pass option \"stencil=on\""},
        {"pass twice", "@shader A\n" + pass + pass, "t.shader:7", "second pass named P"},
        {"code before any stage", "@shader A\n@pass P\nvoid main() {}\n", "t.shader:3",
         "code before any stage"},
        {"stage outside pass", "@shader A\n@vertex\n", "t.shader:2", "@vertex outside a pass"},
        {"stage with arguments", "@shader A\n@pass P\n@vertex main\n", "t.shader:3",
         "@vertex takes no arguments"},
        {"second vertex", "@shader A\n@pass P\n@vertex\nvoid main() {}\n@vertex\n", "t.shader:5",
         "second @vertex in pass P"},
        {"missing fragment", "@shader A\n\n@pass P\n@vertex\nvoid main() {}\n", "t.shader:3",
         "pass P has no @fragment stage"},
        {"missing vertex", "@shader A\n@pass P\n@fragment\nvoid main() {}\n@pass Q\n", "t.shader:2",
         "pass P has no @vertex stage"},
        {"empty stage", "@shader A\n@pass P\n@vertex\n\n@fragment\nvoid main() {}\n", "t.shader:3",
         "@vertex is empty"},
        {"include outside stage", "@shader A\n@pass P\n@include common.glsl\n", "t.shader:3",
         "@include outside a stage"},
        {"include missing file", "@shader A\n@pass P\n@vertex\n@include nope.glsl\n", "t.shader:4",
         "cannot include \"nope.glsl\""},
        {"include unsafe name", "@shader A\n@pass P\n@vertex\n@include ../unlit.shader\n",
         "t.shader:4", "bad include name \"../unlit.shader\""},
        {"include absolute name", "@shader A\n@pass P\n@vertex\n@include /etc/passwd\n",
         "t.shader:4", "bad include name \"/etc/passwd\""},
        {"include two names", "@shader A\n@pass P\n@vertex\n@include a.glsl b.glsl\n", "t.shader:4",
         "@include takes one file name"},
        {"include cycle", "@shader A\n@pass P\n@vertex\n@include cycle_a.glsl\n",
         "include/cycle_b.glsl:2", "include cycle: cycle_a.glsl -> cycle_b.glsl -> cycle_a.glsl"},
        {"directive in include", "@shader A\n@pass P\n@vertex\n@include bad_directive.glsl\n",
         "include/bad_directive.glsl:2", "only @include may appear in an include file"},
    };
    for (const ErrorCase& c : cases) {
        const std::string error = parseError(c.text);
        EXPECT_EQ(error.substr(0, c.where.size() + 2), c.where + ": ") << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ShaderParse, NullErrorPointerIsFine) {
    // The text has no pass, so the parse fails and has a message to deliver; it must cope with
    // having nowhere to put it.
    EXPECT_EQ(Shader::parse("@shader A\n", "t.shader", nullptr), nullptr);
}

// ---- includes ----

TEST(ShaderInclude, InsertsTheFileOncePerStage) {
    auto s = parseOk(
        "@shader Inc\n"
        "@pass P\n"
        "@vertex\n"
        "@include nested.glsl\n"
        "@include common.glsl\n"
        "void main() {}\n"
        "@fragment\n"
        "@include common.glsl\n"
        "void main() {}\n");
    ASSERT_NE(s, nullptr);
    const std::string& v = s->passes()[0].vertexSource;
    // nested.glsl includes common.glsl; the second include of it is skipped.
    const size_t first = v.find("vec4 tint(vec4 c)");
    ASSERT_NE(first, std::string::npos);
    // Searching from one past the first hit finds a second copy if there is one. Two copies would
    // define the function twice and the stage would not compile.
    EXPECT_EQ(v.find("vec4 tint(vec4 c)", first + 1), std::string::npos);
    EXPECT_NE(v.find("float nested()"), std::string::npos);
    // Stages are compiled separately, so the fragment stage needs its own copy although the vertex
    // stage already included the file.
    EXPECT_NE(s->passes()[0].fragmentSource.find("vec4 tint(vec4 c)"), std::string::npos);
}

// Follows #line directives the way a GLSL ES 3.00 compiler numbers lines (after "#line N" the
// next line is line N), then reads the numbers back as the shader documents: N < 100000 is
// line N of the .shader file, else line N % 100000 of include N / 100000, which the marker
// comment names.
struct MappedLine {
    int source;  // 0: the .shader file, K: the K-th include
    int line;
    std::string text;
};
std::vector<MappedLine> mapLines(const std::string& stage, std::map<int, std::string>* names) {
    static const std::regex marker(R"(^#line (\d+)(?: // (\S+))?$)");
    std::vector<MappedLine> out;
    int line = 1;
    // Lines ahead of the first marker are the generated prologue, which has no counterpart in a
    // source file, so they are left out of the result.
    bool started = false;
    for (const auto& l : lines(stage)) {
        std::smatch m;
        if (std::regex_match(l, m, marker)) {
            line = std::stoi(m[1].str());
            if (m[2].matched) {
                (*names)[line / 100000] = m[2].str();
            }
            started = true;
            // The marker itself must not advance the counter, or the line after it would be N + 1
            // instead of N.
            continue;
        }
        // Text that contains #line but doesn't fit the pattern would otherwise be taken for code
        // and throw off the numbers that follow.
        EXPECT_EQ(l.find("#line"), std::string::npos) << "unexpected marker: " << l;
        if (started) {
            out.push_back({line / 100000, line % 100000, l});
        }
        ++line;
    }
    return out;
}

// Checks that the mapped lines of a stage hold the same text as the source lines they claim to
// come from. Its ASSERT checks leave this helper only, so the calling test carries on with its
// next stage.
void expectLinesMapBack(const std::string& stage, const std::vector<std::string>& shaderLines,
                        const std::string& what) {
    std::map<int, std::string> names;
    const auto mapped = mapLines(stage, &names);
    // With nothing mapped the loop below would pass without checking anything.
    ASSERT_FALSE(mapped.empty()) << what;
    for (const auto& m : mapped) {
        if (m.source == 0) {
            // Both bounds are asserted before the line is used as an index into the vector.
            ASSERT_GE(m.line, 1) << what;
            ASSERT_LE(m.line, static_cast<int>(shaderLines.size())) << what;
            EXPECT_EQ(shaderLines[static_cast<size_t>(m.line - 1)], m.text)
                << what << " line " << m.line;
        } else {
            ASSERT_TRUE(names.contains(m.source)) << what;
            // Names in the markers are relative to the shaders folder, such as
            // include/common.glsl.
            const auto inc = lines(readFile(test::fixtures() / "shaders" / names[m.source]));
            ASSERT_LE(m.line, static_cast<int>(inc.size())) << what;
            EXPECT_EQ(inc[static_cast<size_t>(m.line - 1)], m.text)
                << what << " " << names[m.source] << " line " << m.line;
        }
    }
}

// ---- variants ----

TEST(ShaderVariant, PrologueDefinesAndLabel) {
    const std::string text = readFile(test::fixtures() / "shaders" / "unlit.shader");
    auto s = parseOk(text, "unlit.shader");
    ASSERT_NE(s, nullptr);
    // Given out of order and with an undeclared keyword, so the label shows both the sorting and
    // the filtering.
    const ProgramSource src = s->variantSource(0, {"TINT", "FOG_ON", "NOT_DECLARED"});
    EXPECT_EQ(src.label, "unlit.shader pass ForwardBase [FOG_ON TINT]");
    for (const std::string* stage : {&src.vertex, &src.fragment}) {
        const auto l = lines(*stage);
        ASSERT_GT(l.size(), 10u);
        // GLSL ES accepts the version directive only at the very start, so nothing may be put in
        // front of it.
        EXPECT_EQ(l[0], "#version 300 es");
        EXPECT_NE(stage->find("precision highp float;\n"), std::string::npos);
        EXPECT_NE(stage->find("precision highp int;\n"), std::string::npos);
        EXPECT_NE(stage->find("precision lowp sampler2D;\n"), std::string::npos);
        EXPECT_NE(stage->find("precision lowp samplerCube;\n"), std::string::npos);
        // Declared keywords only, sorted, before the code.
        const size_t fog = stage->find("#define FOG_ON\n");
        const size_t tint = stage->find("#define TINT\n");
        ASSERT_NE(fog, std::string::npos);
        ASSERT_NE(tint, std::string::npos);
        EXPECT_LT(fog, tint);
        EXPECT_EQ(stage->find("NOT_DECLARED"), std::string::npos);
        EXPECT_LT(tint, stage->find("void main()"));
    }
    EXPECT_NE(src.vertex.find("#line 11\n"), std::string::npos);
    EXPECT_NE(src.fragment.find("#line 20\n"), std::string::npos);
    const ProgramSource plain = s->variantSource(1, {});
    // With no keywords active the label has no bracketed list.
    EXPECT_EQ(plain.label, "unlit.shader pass ShadowCaster");
    EXPECT_EQ(plain.vertex.find("#define"), std::string::npos);
    // A pass index out of range gives empty source instead of failing.
    EXPECT_TRUE(s->variantSource(7, {}).vertex.empty());
}

TEST(ShaderVariant, LineMarkersMapBackToTheShaderFile) {
    const std::string text = readFile(test::fixtures() / "shaders" / "unlit.shader");
    auto s = parseOk(text, "unlit.shader");
    ASSERT_NE(s, nullptr);
    const auto shaderLines = lines(text);
    for (int pass = 0; pass < 2; ++pass) {
        // The keyword adds a #define line to the prologue; the markers have to keep that from
        // shifting the mapped lines.
        const ProgramSource src = s->variantSource(pass, {"TINT"});
        expectLinesMapBack(src.vertex, shaderLines, src.label + " vertex");
        expectLinesMapBack(src.fragment, shaderLines, src.label + " fragment");
    }
    // The fragment stage's first code line after the include is line 21 of the file.
    const ProgramSource src = s->variantSource(0, {});
    std::map<int, std::string> names;
    const auto mapped = mapLines(src.fragment, &names);
    // Includes are numbered from 1, because 0 stands for the shader file itself.
    EXPECT_EQ(names[1], "include/common.glsl");
    // Guards against the loop finishing without having met the line at all.
    bool found = false;
    for (const auto& m : mapped) {
        if (m.text == "in vec2 v_UV;") {
            EXPECT_EQ(m.source, 0);
            EXPECT_EQ(m.line, 21);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(ShaderVariant, DirectivesInsideAStageKeepTheMapping) {
    const std::string text =
        "@shader Gaps\n"
        "@pass P\n"
        "@vertex\n"
        "void a() {}\n"
        "@keywords LATE\n"
        "\n"
        "@include nested.glsl\n"
        "void main() {}\n"
        "@fragment\n"
        "void main() {}\n";
    auto s = parseOk(text);
    ASSERT_NE(s, nullptr);
    // The directive sits inside the vertex stage, yet it still declares its keyword for the
    // shader.
    EXPECT_EQ(s->keywords(), std::vector<std::string>{"LATE"});
    const ProgramSource src = s->variantSource(0, {"LATE"});
    expectLinesMapBack(src.vertex, lines(text), "vertex");
    expectLinesMapBack(src.fragment, lines(text), "fragment");
    std::map<int, std::string> names;
    const auto mapped = mapLines(src.vertex, &names);
    EXPECT_EQ(names.size(), 2u);  // nested.glsl and common.glsl
    ASSERT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.back().text, "void main() {}");
    EXPECT_EQ(mapped.back().line, 8);
    EXPECT_EQ(mapped.back().source, 0);
}

// ---- programs ----

TEST(ShaderProgram, OneCompilePerVariant) {
    CountingDevice device;
    DeviceScope scope(&device);
    const std::string text = readFile(test::fixtures() / "shaders" / "unlit.shader");
    auto s = parseOk(text, "unlit.shader");
    ASSERT_NE(s, nullptr);
    const GpuHandle plain = s->program(0, {});
    ASSERT_NE(plain, 0u);
    // The second request must be served from the cache, so the device's count stays at 1.
    EXPECT_EQ(s->program(0, {}), plain);
    EXPECT_EQ(device.programsCreated, 1);
    const GpuHandle fog = s->program(0, {"FOG_ON"});
    EXPECT_NE(fog, plain);
    EXPECT_EQ(device.programsCreated, 2);
    // Undeclared keywords do not make a variant.
    EXPECT_EQ(s->program(0, {"FOG_ON", "SOMETHING_ELSE"}), fog);
    EXPECT_EQ(s->program(0, {"SOMETHING_ELSE"}), plain);
    EXPECT_EQ(device.programsCreated, 2);
    const GpuHandle both = s->program(0, {"TINT", "FOG_ON"});
    // Keyword order doesn't matter: both requests name the same variant and share one program.
    EXPECT_EQ(s->program(0, {"FOG_ON", "TINT"}), both);
    EXPECT_EQ(device.programsCreated, 3);
    EXPECT_EQ(device.programSources.back().label, "unlit.shader pass ForwardBase [FOG_ON TINT]");
    const GpuHandle shadow = s->program(1, {});
    EXPECT_NE(shadow, plain);
    EXPECT_EQ(device.programsCreated, 4);
    Log::clearCapture();
    // A missing pass gives handle 0, and asking again must not log the message a second time.
    EXPECT_EQ(s->program(5, {}), 0u);
    EXPECT_EQ(s->program(5, {}), 0u);
    EXPECT_EQ(Log::count("has no pass 5"), 1u);
    // Dropping the last reference destroys the shader, which must give back its four programs:
    // plain, fog, both and shadow. The device is still current at this point.
    s.reset();
    EXPECT_EQ(device.programsDestroyed, 4);
}

TEST(ShaderProgram, NoDeviceNoProgramAndNothingCached) {
    auto s = parseOk(kMinimal);
    ASSERT_NE(s, nullptr);
    {
        // Parsing worked without any device; compiling can't, and gives 0.
        DeviceScope none(nullptr);
        EXPECT_EQ(s->program(0, {}), 0u);
    }
    CountingDevice device;
    DeviceScope scope(&device);
    // If the 0 from the call without a device had been remembered as a failed compile, this
    // request would get it back and nothing would be compiled.
    EXPECT_NE(s->program(0, {}), 0u);
    EXPECT_EQ(device.programsCreated, 1);
}

TEST(ShaderProgram, NullDeviceCompilesEverything) {
    auto device = makeNullDevice();
    DeviceScope scope(device.get());
    auto s = parseOk(kMinimal);
    EXPECT_NE(s->program(0, {}), 0u);
}

TEST(ShaderProgram, FailedCompileLoggedOnceWithFileAndLine) {
    CountingDevice device;
    DeviceScope scope(&device);
    const std::string text = readFile(test::fixtures() / "shaders" / "unlit.shader");
    auto s = parseOk(text, "unlit.shader");
    ASSERT_NE(s, nullptr);
    device.failCompileWith =
        "0:17(5): error: `foo' undeclared\n0:100003(1): error: bad include\n9:300001: x\n";
    Log::clearCapture();
    EXPECT_EQ(s->program(0, {"TINT"}), 0u);
    // The failure is remembered: the second request gives 0 again without another compile or
    // another log entry.
    EXPECT_EQ(s->program(0, {"TINT"}), 0u);
    EXPECT_EQ(device.programsCreated, 1);
    EXPECT_EQ(Log::count("failed to compile"), 1u);
    EXPECT_TRUE(Log::contains("unlit.shader:17: error: `foo' undeclared"));
    EXPECT_TRUE(Log::contains("include/common.glsl:3: error: bad include"));
    EXPECT_TRUE(Log::contains("\n9:300001: x"));  // no third include: left as it was
    EXPECT_TRUE(Log::contains("unlit.shader pass ForwardBase [TINT]"));
    // Another variant is compiled (and fails) on its own.
    EXPECT_EQ(s->program(0, {}), 0u);
    EXPECT_EQ(device.programsCreated, 2);
    EXPECT_EQ(Log::count("failed to compile"), 2u);

    // ANGLE-style messages map too.
    auto other = parseOk(kMinimal, "minimal.shader");
    device.failCompileWith = "ERROR: 0:6: 'c' : undeclared identifier";
    EXPECT_EQ(other->program(0, {}), 0u);
    EXPECT_TRUE(Log::contains("minimal.shader:6: ERROR: 'c' : undeclared identifier"));
    // A message without a line (a link error) points at the pass.
    auto third = parseOk(kMinimal, "third.shader");
    device.failCompileWith = "link failed";
    EXPECT_EQ(third->program(0, {}), 0u);
    EXPECT_TRUE(Log::contains("third.shader:3: link failed"));
}

// ---- the library ----

TEST(ShaderLibrary, LoadsTheShaderFolderOnFirstFind) {
    AssetRootScope root(test::fixtures());
    // The library outlives a single test, so it is emptied first to make the find below do the
    // loading, and emptied again at the end to leave nothing for later tests.
    Shader::clearLibrary();
    auto s = Shader::find("Test/Unlit");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->file(), "unlit.shader");
    // The same object has to come back, so materials that look up one name share its compiled
    // programs.
    EXPECT_EQ(Shader::find("Test/Unlit"), s);
    EXPECT_EQ(Shader::find("Nope"), nullptr);
    Shader::clearLibrary();
}

TEST(ShaderLibrary, ReloadsWhenTheAssetFolderMoves) {
    Shader::clearLibrary();
    {
        AssetRootScope root(test::fixtures());
        ASSERT_NE(Shader::find("Test/Unlit"), nullptr);
    }
    TempDir dir;
    // Adding 16 to the pointer skips the first line of the minimal shader, leaving the pass to
    // follow the new name.
    dir.write("shaders/only.shader", std::string("@shader Only\n") + (kMinimal + 16));
    AssetRootScope root(dir.path());
    // The library isn't cleared between the two folders, so this find has to notice by itself that
    // the asset root changed, and drop what came from the old one.
    EXPECT_NE(Shader::find("Only"), nullptr);
    EXPECT_EQ(Shader::find("Test/Unlit"), nullptr);
    Shader::clearLibrary();
}

TEST(ShaderLibrary, BrokenAndDuplicateFilesAreEngineErrors) {
    TempDir dir;
    dir.write("shaders/a.shader", kMinimal);
    dir.write("shaders/b.shader", kMinimal);  // same name as a.shader
    dir.write("shaders/broken.shader", "@shader Broken\n@pass P\n@vertex\nx\n@fragmnt\n");
    dir.write("shaders/other.shader", std::string("@shader Other\n") + (kMinimal + 16));
    dir.write("shaders/notes.txt", "not a shader");
    AssetRootScope root(dir.path());
    // Cleared before the load, so the messages found below come from this folder.
    Log::clearCapture();
    Shader::clearLibrary();
    Shader::loadLibrary();
    // The bad directive is on the fifth line. A file that fails must not stop the rest from
    // loading, which the find for Other confirms.
    EXPECT_TRUE(Log::contains("broken.shader:5: unknown directive @fragmnt"));
    EXPECT_TRUE(Log::contains("b.shader: shader name \"Minimal\" is already used by a.shader"));
    ASSERT_NE(Shader::find("Minimal"), nullptr);
    // Of two files with one name, a.shader keeps it and b.shader is reported, so the outcome
    // depends on the file names and not on chance.
    EXPECT_EQ(Shader::find("Minimal")->file(), "a.shader");
    EXPECT_NE(Shader::find("Other"), nullptr);
    EXPECT_EQ(Shader::find("Broken"), nullptr);
    Shader::clearLibrary();
}

}  // namespace
}  // namespace engine
