// Every variant of every shader file, exactly as the GL device hands it to the driver, through
// the reference GLSL ES compiler: the desktop's driver accepts more than a phone's does, and
// runs lowp as highp, so neither mistakes show up in the GL tests.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/assets/shader.h"
#include "engine/render/gl/gl_compile_log.h"

namespace engine::test {
namespace {

// GL_MAX_TEXTURE_IMAGE_UNITS on the smallest GLES 3.0 device.
constexpr int kGles3FragmentUnits = 16;
// Samplers that hold depth: lowp would round what they return to 1/256.
const std::set<std::string> kDepthSamplers = {"u_ShadowMap", "_DepthMap"};

// A status of -1 means the command never started or did not exit by itself, for example because a
// signal ended it.
struct RunResult {
    int status = -1;
    std::string output;
};

// Runs a command through the shell and collects what it prints. Errors are sent into the same
// stream, so the output can go into a test message as it is.
RunResult run(const std::string& command) {
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        result.output = "could not start: " + command;
        return result;
    }
    char buffer[4096];
    size_t n = 0;
    // Reads until the command closes its output, and only then does pclose wait for it and return
    // its status.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Quotes a path for the command line of run(), so that spaces and other special characters reach
// the validator as part of the name. The path must not hold a single quote itself.
std::string shellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The stream closes when this returns, so the text is on disk before the validator is started on
// it.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs while the tests are being registered, before any SetUp, so it goes by the configured folder
// and not by the Assets root. Directory order is unspecified, and sorting keeps the order of the
// tests the same from run to run.
std::vector<std::string> shaderFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(SLOPESTER_ASSET_DIR) / "shaders")) {
        if (entry.path().extension() == ".shader") {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One sampler uniform as declared. An array takes one texture unit per element, which is what
// `units` counts.
struct SamplerDecl {
    std::string name;
    std::string precision;  // empty: the default, lowp
    int units = 1;
};

// Sampler uniforms of preprocessed GLSL, so only those the variant's #ifdefs keep count.
std::vector<SamplerDecl> samplersOf(const std::string& glsl) {
    // Group 1 is the precision, group 2 the name and group 3 the array size. "uniform highp
    // sampler2DShadow u_ShadowMap;" gives highp, u_ShadowMap and 1 unit; "uniform sampler2D t[4];"
    // gives an empty precision, t and 4 units.
    static const std::regex decl(
        R"(\buniform\s+(?:(lowp|mediump|highp)\s+)?[iu]?sampler\w*\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?)");
    std::vector<SamplerDecl> out;
    for (auto it = std::sregex_iterator(glsl.begin(), glsl.end(), decl);
         it != std::sregex_iterator(); ++it) {
        SamplerDecl d;
        d.precision = (*it)[1].str();
        d.name = (*it)[2].str();
        d.units = (*it)[3].matched ? std::stoi((*it)[3].str()) : 1;
        out.push_back(d);
    }
    return out;
}

// Each keyword mix of a pass; a shader declares few enough keywords to try them all.
std::vector<std::set<std::string, std::less<>>> keywordMixes(const Shader& shader) {
    const auto& keywords = shader.keywords();
    std::vector<std::set<std::string, std::less<>>> mixes;
    // Each bit of the mask stands for one keyword. Two keywords give masks 0 to 3: none, the
    // first, the second, both. A shader without keywords still gets one mix, the empty one.
    for (unsigned mask = 0; mask < (1u << keywords.size()); ++mask) {
        std::set<std::string, std::less<>> enabled;
        for (size_t k = 0; k < keywords.size(); ++k) {
            if ((mask & (1u << k)) != 0) {
                enabled.insert(keywords[k]);
            }
        }
        mixes.push_back(std::move(enabled));
    }
    return mixes;
}

class ShaderEs300 : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        // Holds both the process id and the shader's file name, so tests running side by side do
        // not overwrite each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("slopester_es300_" + std::to_string(getpid()) + "_" + GetParam());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error code overload does not throw for a file system error, so a failed clean-up
        // does not fail the test.
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
};

TEST_P(ShaderEs300, EveryVariantCompilesWithinThePhoneLimits) {
    const std::string validator = SLOPESTER_GLSLANG_VALIDATOR;
    // A missing validator fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_FALSE(validator.empty())
        << "glslangValidator was not found when configuring (scripts/install-deps installs it)";
    std::ifstream in(std::filesystem::path(SLOPESTER_ASSET_DIR) / "shaders" / GetParam());
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto shader = Shader::parse(text.str(), GetParam(), &error);
    ASSERT_NE(shader, nullptr) << error;
    // Five keywords are 32 mixes per pass, and each mix starts the validator three times: once to
    // compile and once per stage to preprocess.
    ASSERT_LE(shader->keywords().size(), 5u) << "too many keywords to try every mix";

    int variants = 0;
    int mostUnits = 0;
    std::string mostUnitsLabel;
    for (int pass = 0; pass < static_cast<int>(shader->passes().size()); ++pass) {
        for (const auto& keywords : keywordMixes(*shader)) {
            const ProgramSource source = shader->variantSource(pass, keywords);
            SCOPED_TRACE(source.label);
            // The validator tells the stage from the extension, .vert or .frag.
            const auto vertex = dir_ / ("v" + std::to_string(variants) + ".vert");
            const auto fragment = dir_ / ("v" + std::to_string(variants) + ".frag");
            ++variants;
            // What the device compiles: its line markers rewritten as it does.
            writeFile(vertex, bandLineMarkers(source.vertex));
            writeFile(fragment, bandLineMarkers(source.fragment));

            const RunResult checked = run(shellQuoted(validator) + " " + shellQuoted(vertex) + " " +
                                          shellQuoted(fragment));
            // A rejected variant does not stop the loop, so one run lists every variant the
            // validator turns down.
            EXPECT_EQ(checked.status, 0) << source.label << "\n" << checked.output;

            for (const auto& stage : {vertex, fragment}) {
                // With -E the validator only prints the preprocessed source. Branches that this
                // variant's keywords switch off are gone from it, so their samplers are not
                // counted. Without that output there is nothing to count, hence the ASSERT below.
                const RunResult pre = run(shellQuoted(validator) + " -E " + shellQuoted(stage));
                ASSERT_EQ(pre.status, 0) << source.label << "\n" << pre.output;
                int units = 0;
                for (const SamplerDecl& s : samplersOf(pre.output)) {
                    units += s.units;
                    // The precision has to be written on the declaration itself. A depth sampler
                    // that relies on a default precision statement gives an empty string here and
                    // fails.
                    if (kDepthSamplers.contains(s.name)) {
                        EXPECT_EQ(s.precision, "highp")
                            << source.label << ": depth sampler " << s.name << " in "
                            << stage.extension() << " stage is not highp";
                    }
                }
                // The limit holds for the fragment stage alone, so vertex samplers are checked for
                // precision but not counted here. The label of the first variant to reach the
                // highest count is kept for the message.
                if (stage == fragment && units > mostUnits) {
                    mostUnits = units;
                    mostUnitsLabel = source.label;
                }
            }
        }
    }
    EXPECT_LE(mostUnits, kGles3FragmentUnits)
        << mostUnitsLabel << " samples " << mostUnits << " textures in its fragment stage";
    // Goes into the XML test report, so the number can be followed even while it stays under the
    // limit.
    RecordProperty("most_fragment_units", mostUnits);
    std::printf("%s: %d variants, most fragment texture units %d (%s)\n", GetParam().c_str(),
                variants, mostUnits, mostUnitsLabel.c_str());
}

INSTANTIATE_TEST_SUITE_P(AllShaders, ShaderEs300, ::testing::ValuesIn(shaderFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut off and other characters are replaced:
                             // "water-foam.shader" becomes "water_foam". Files that differ only in
                             // such characters would get the same name, which gtest does not
                             // accept.
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // above 127 can be.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// The checks above only hold if the validator really rejects what a phone rejects.
TEST(ShaderEs300Validator, RejectsWhatGlslEs300Forbids) {
    const std::string validator = SLOPESTER_GLSLANG_VALIDATOR;
    ASSERT_FALSE(validator.empty());
    const auto dir = std::filesystem::temp_directory_path() /
                     ("slopester_es300_bad_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* what;
        const char* source;
    };
    // Each source breaks one rule and is otherwise valid, so a rejection can be put down to that
    // rule.
    const Case cases[] = {
        // No default float precision in a fragment shader.
        {"float without precision",
         "#version 300 es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"},
        // Desktop GLSL's texture2D is gone in ES 3.00.
        {"texture2D",
         "#version 300 es\nprecision highp float;\nuniform sampler2D t;\nout vec4 "
         "c;\nvoid main() { c = texture2D(t, vec2(0.0)); }\n"},
        // Implicit int to float conversions are not allowed.
        {"int to float",
         "#version 300 es\nprecision highp float;\nout vec4 c;\nvoid main() { "
         "float f = 1; c = vec4(f); }\n"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, and its extension makes the validator treat it
        // as a fragment shader.
        const auto file = dir / "bad.frag";
        writeFile(file, c.source);
        const RunResult result = run(shellQuoted(validator) + " " + shellQuoted(file));
        EXPECT_NE(result.status, 0) << c.what << " was accepted";
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace engine::test
