// SPDX-License-Identifier: MIT
// video_test.cpp - the videos and clips of the built tool, as ffprobe,
// ffmpeg and a headless Chromium read them: the build-up of a photo as .mp4
// and .webm, a clip carried on frame by frame and on its own, its range and
// rate options, its document rendered again, the same bytes whatever -j,
// refused options and an interrupted clip. The clip is made at test time
// from the bundled photo with ffmpeg: 64 x 48 pixels, 10 frames.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <primova/image/encode.h>
#include <primova/session/options.h>
#include <primova/session/weights.h>

#include "toolsupport.h"

namespace fs = std::filesystem;
using namespace primova_tool_test;
using primova::image::RgbaImage;

namespace {

// Runs the built tool on a still photo or a short clip and judges it from outside: by exit status
// and messages, the names left in the work folder, the JSON documents, and the videos as other
// programs decode them. The fixture makes the clip once for the whole suite, and a test is skipped
// when there is none. A test hands a command line to run, then reads the outputs through path;
// pictures that ffmpeg extracts go through io, so they stay out of files(). A build without video
// support swaps these tests for a single one about the refusal.
const std::string photo = std::string(PRIMOVA_TEST_DATA_DIR) + "/chelsea.png"; // 451 x 300
// Few shapes keep the runs short. The tests that count shapes rely on this 20, both in the
// messages and in the documents.
const std::vector<std::string> quick = {"-n", "20", "--workers", "2"};

// Within single quotes the shell leaves spaces, $ and * alone. The text itself must hold no single
// quote, since that would end the quoting early.
std::string shellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// The output of a shell command, or "" when it fails.
std::string output(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    // Appending by length keeps zero bytes, and a read of 0 bytes ends the loop at the end of the
    // output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    // The exit status is known only once the pipe is closed, so text already read is dropped if
    // the command then fails.
    return ::pclose(pipe) == 0 ? text : "";
}

// What ffprobe says of a video's stream, frames counted by decoding them.
struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    // Kept as ffprobe's fraction, such as "10/1", so that tests compare the rate exactly instead
    // of as a rounded number.
    std::string rate;
    int frames = 0;
    double duration = 0.0;
};

// Asks ffprobe for one JSON document and picks out the first video stream and the container's
// duration. The frame count comes from decoding the stream, so it doesn't depend on what the
// header claims.
Probe probe(const std::string& path)
{
    const std::string text = output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames:format=duration "
                                    "-of json " + shellQuoted(path));
    Probe p;
    // A failed ffprobe leaves the zero defaults, so the caller's expectations fail with readable
    // values instead of the parser throwing on empty text.
    if (text.empty())
        return p;
    const nlohmann::json j = nlohmann::json::parse(text);
    const nlohmann::json& s = j.at("streams").at(0);
    p.codec = s.at("codec_name").get<std::string>();
    p.width = s.at("width").get<int>();
    p.height = s.at("height").get<int>();
    p.rate = s.at("r_frame_rate").get<std::string>();
    // ffprobe writes this count and the duration as JSON strings, unlike width and height, hence
    // the conversions from text.
    p.frames = std::stoi(s.at("nb_read_frames").get<std::string>());
    p.duration = std::stod(j.at("format").at("duration").get<std::string>());
    return p;
}

// The top-level boxes of an MP4, in order.
std::vector<std::string> boxes(const std::string& mp4)
{
    std::vector<std::string> names;
    // A box starts with a 4-byte big-endian size, which includes the header, and a 4-byte name.
    // Stepping by the size jumps over the contents, so nested boxes are not listed.
    for (std::size_t at = 0; at + 8 <= mp4.size();) {
        const auto byte = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(mp4[at + i])); };
        std::uint64_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        names.push_back(mp4.substr(at + 4, 4));
        // A size of 1 means that the real size follows the name as 8 bytes, as for a box too large
        // for 32 bits.
        if (size == 1 && at + 16 <= mp4.size()) {
            size = 0;
            for (std::size_t i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        }
        // A size of 0 means that the box runs to the end of the file, and no box is smaller than
        // its 8-byte header. Stopping here also keeps the loop from standing still; the name has
        // been recorded already.
        if (size < 8)
            break;
        at += size;
    }
    return names;
}

// The mean absolute change, per channel, between consecutive pictures.
double flicker(const std::vector<RgbaImage>& frames)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < frames.size(); ++k) {
        double change = 0.0;
        // The pictures must all be of one size, because the index runs over the first and is used
        // for both.
        const auto& a = frames[k - 1].pixels;
        const auto& b = frames[k].pixels;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3)
                change += std::abs(int(a[i]) - int(b[i]));
        // Every fourth byte is alpha and is left out above, so the divisor counts colour channels
        // only: a 64 x 48 picture has 12288 bytes and 9216 such channels.
        sum += change / (a.size() / 4 * 3);
    }
    // n pictures have n - 1 changes between them; one picture or none has no change to average and
    // gives 0.
    return frames.size() > 1 ? sum / double(frames.size() - 1) : 0.0;
}

// Reads back what --frames wrote, numbered from 0 with two digits: prefix "c" and count 10 read
// c00.png to c09.png.
std::vector<RgbaImage> stills(const std::string& folder, const std::string& prefix, int count)
{
    std::vector<RgbaImage> frames;
    for (int k = 0; k < count; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%02d.png", prefix.c_str(), k);
        frames.push_back(decodeFile(folder + "/" + name));
    }
    return frames;
}

class Video : public ToolTest {
protected:
    // Makes the clip once for all tests, since encoding it for each would be slow. Any failure
    // here leaves s_clip empty instead of failing, and SetUp turns that into a skip.
    static void SetUpTestSuite()
    {
        if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
            return;
        char folder[] = "/tmp/primova-clip-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        // Set before ffmpeg runs, so that the folder is removed at the end even if the encoding
        // fails.
        s_folder = folder;
        // A pan over the photo and a little down: 10 frames at 10 per second.
        const std::string command = "ffmpeg -v error -y -loop 1 -i " + shellQuoted(photo) +
                                    " -vf \"scale=128:-2,crop=64:48:'t*20':'t*5'\" -t 1 -r 10 -c:v libx264 "
                                    "-pix_fmt yuv420p " + shellQuoted(s_folder + "/clip.mp4");
        // s_clip is set only after ffmpeg succeeds, so a path in it stands for a finished file.
        // The crop's corner moves with the time t: in the last frame, at 0.9 s, it is about 18
        // pixels across and 4.5 down.
        if (std::system(command.c_str()) == 0)
            s_clip = s_folder + "/clip.mp4";
    }
    static void TearDownTestSuite()
    {
        if (!s_folder.empty())
            fs::remove_all(s_folder);
    }
    void SetUp() override
    {
        // Comes before the skip because TearDown runs for a skipped test too and removes the
        // folders made here.
        ToolTest::SetUp();
        if (s_clip.empty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed to make the test clip and read the videos";
    }

    static std::string s_folder;
    // Empty when the clip could not be made. It lies outside the work folder, so it never shows up
    // in files().
    static std::string s_clip;
};

std::string Video::s_folder;
std::string Video::s_clip;

} // namespace

#if PRIMOVA_TEST_VIDEO

TEST_F(Video, TheBuildUpAsMp4AndWebmHasEveryFrameAtItsTime)
{
    // 5 frames: the start, then 5 shapes each; 4 x 100 ms and 500 ms last.
    const Result r = run(with(quick, {photo, "--frame-every", "5", "--final-delay", "500", "-o", "b.mp4", "-o",
                                      "b.webm", "-o", "b.gif"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The exact set also shows that no temporary file is left beside the three outputs.
    EXPECT_EQ(files(), (std::set<std::string>{"b.mp4", "b.webm", "b.gif"}));
    const Probe mp4 = probe(path("b.mp4")), webm = probe(path("b.webm"));
    EXPECT_EQ(mp4.codec, "h264");
    EXPECT_EQ(webm.codec, "vp9");
    // H.264 4:2:0 takes even sides: 451 becomes 450; VP9 keeps the size.
    EXPECT_EQ(mp4.width, 450);
    EXPECT_EQ(mp4.height, 300);
    EXPECT_EQ(webm.width, 451);
    EXPECT_EQ(webm.height, 300);
    // The index before the frames, so that a page plays it while it loads.
    const std::vector<std::string> order = boxes(readFile(path("b.mp4")));
    const auto moov = std::find(order.begin(), order.end(), "moov");
    ASSERT_NE(moov, order.end());
    EXPECT_LT(moov, std::find(order.begin(), order.end(), "mdat"));
    // The long last frame is held, not repeated: 5 decoded frames span 4 x 0.1 + 0.5 = 0.9 s,
    // though the stream's rate stays 10 per second.
    for (const Probe& p : {mp4, webm}) {
        EXPECT_EQ(p.frames, 5) << p.codec;
        EXPECT_EQ(p.rate, "10/1") << p.codec;
        EXPECT_NEAR(p.duration, 0.9, 0.02) << p.codec;
    }
}

// FFmpeg's libraries (and the hundred they bring) cost every process their
// loading: the tool loads them only when a clip or a video is asked for.
TEST_F(Video, OnlyAClipOrAVideoLoadsFfmpegsLibraries)
{
    // The dynamic loader's list of the files it opens, on standard error.
    ::setenv("LD_DEBUG", "files", 1);
    // The tool inherits this process's environment, so its loader sees the variable, and the list
    // lands in Result::err together with the tool's own messages.
    const Result still = run(with(quick, {photo, "-o", "s.png", "-o", "s.gif"}));
    const Result video = run(with(quick, {photo, "-o", "v.webm"}));
    ::unsetenv("LD_DEBUG");
    // Checked only after the variable is unset: a failing ASSERT leaves the test at once and would
    // otherwise leave it set for the tests that follow.
    ASSERT_EQ(still.status, 0) << still.err;
    ASSERT_EQ(video.status, 0) << video.err;
    EXPECT_EQ(count(still.err, "libavcodec"), 0u);
    EXPECT_EQ(count(still.err, "libprimova-video"), 0u);
    EXPECT_GT(count(video.err, "libprimova-video"), 0u);
    EXPECT_GT(count(video.err, "libavcodec"), 0u);
}

TEST_F(Video, TheBuildUpsLastFrameIsTheFinishedPicture)
{
    // Both outputs come from one run at one size, so the decoded frame and the picture can be
    // compared pixel by pixel.
    const Result r = run(with(quick, {photo, "--output-size", "128", "-o", "b.webm", "-o", "b.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each frame decoded over the last: the file ends as the last frame.
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + shellQuoted(path("b.webm")) + " -update 1 " +
                           shellQuoted(io("last.png")))
                              .c_str()),
              0);
    RgbaImage last = decodeFile(io("last.png")), finished = decodeFile(path("b.png"));
    // Lossy, but close.
    EXPECT_LT(difference(last, finished), 0.03);
}

TEST_F(Video, AClipGivesAFrameOfShapesForEachFrameAtItsRate)
{
    const Result r = run(with(quick, {s_clip, "--progress", "plain", "-o", "c.mp4", "-o", "c.webm", "-o", "c.gif",
                                      "-o", "c.json", "--frames", "f%02d.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frame 10/10: 20 shapes"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("10 frames of 20 shapes"), std::string::npos) << r.err;
    for (const char* name : {"c.mp4", "c.webm"}) {
        const Probe p = probe(path(name));
        EXPECT_EQ(p.frames, 10) << name;
        EXPECT_EQ(p.rate, "10/1") << name;
        EXPECT_EQ(p.width, 64) << name;
        EXPECT_EQ(p.height, 48) << name;
    }
    const nlohmann::json clip = nlohmann::json::parse(readFile(path("c.json")));
    EXPECT_EQ(clip.at("format"), "primova-clip");
    EXPECT_EQ(clip.at("rate"), nlohmann::json::array({10, 1}));
    ASSERT_EQ(clip.at("frames").size(), 10u);
    // Each entry is a complete shapes document of its own, with the same format name as a photo's.
    for (const nlohmann::json& frame : clip.at("frames")) {
        EXPECT_EQ(frame.at("format"), "primova-shapes");
        EXPECT_EQ(frame.at("shapes").size(), 20u);
    }
    // The numbers start at 0, so ten frames end at f09.png, and an f10.png would be an eleventh.
    EXPECT_TRUE(fs::exists(path("f09.png")));
    EXPECT_FALSE(fs::exists(path("f10.png")));
}

// The goals of carrying shapes on, on the tiny clip: the frames change
// at most half as much again as the clip's own frames do, and each scores
// about as well as a search of its own. (On this clip's quick pan the
// independent frames, searched with the same seeds, change about as
// little; tools/measure_clip.py measures a longer clip.)
TEST_F(Video, CarriedFramesChangeLittleMoreThanTheClipAndScoreAsWellAsIndependentOnes)
{
    // The two runs differ only in --independent, so a difference in score or flicker comes from
    // carrying the shapes on.
    const std::vector<std::string> options = {"-n", "30", "--workers", "2"};
    ASSERT_EQ(run(with(options, {s_clip, "-o", "c.json", "--frames", "c%02d.png"})).status, 0);
    ASSERT_EQ(run(with(options, {s_clip, "--independent", "-o", "i.json", "--frames", "i%02d.png"})).status, 0);
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + shellQuoted(s_clip) + " " + shellQuoted(io("in%02d.png"))).c_str()), 0);
    // ffmpeg numbers from 1.
    std::vector<RgbaImage> input;
    for (int k = 1; k <= 10; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "in%02d.png", k);
        input.push_back(decodeFile(io(name)));
    }
    // The clip's own flicker sets the limit, because the pan alone changes every frame: if its
    // frames differ by 10 on average, the carried ones may differ by 15.
    const double clipFlicker = flicker(input);
    const double carried = flicker(stills(m_dir, "c", 10));
    EXPECT_LE(carried, 1.5 * clipFlicker);
    const nlohmann::json c = nlohmann::json::parse(readFile(path("c.json")));
    const nlohmann::json i = nlohmann::json::parse(readFile(path("i.json")));
    for (std::size_t k = 0; k < 10; ++k) {
        // The carried score over the independent one; above 1 the carried frame is the worse.
        // Scores of 0.023 and 0.020 would sit right at the limit of 1.15.
        const double ratio = c["frames"][k]["score"].get<double>() / i["frames"][k]["score"].get<double>();
        EXPECT_LE(ratio, 1.15) << "frame " << k;
        // Frame 0 is searched alike.
        if (k == 0) {
            // An exact comparison is sound here: the same search gives the same double, and a
            // nonzero finite number divided by itself is exactly 1.
            EXPECT_EQ(ratio, 1.0);
        }
        // Carried frames say so: refined once; independent ones do not.
        EXPECT_EQ(c["frames"][k]["options"].contains("refine"), k > 0) << k;
        EXPECT_FALSE(i["frames"][k]["options"].contains("refine")) << k;
    }
}

TEST_F(Video, RateStartAndDurationChooseTheFrames)
{
    struct Case {
        std::vector<std::string> options;
        int frames;
        std::string rate;
    };
    // The clip lasts 1 s at 10 per second, so the count is the length of the range times the rate:
    // 1 x 5 = 5, 1 x 20 = 20, 0.5 x 10 = 5, 0.2 x 10 = 2 and 0.3 x 30 = 9. 0:00.5 is the same
    // moment as 0.5, with the minutes written out.
    const Case cases[] = {
        {{"--fps", "5"}, 5, "5/1"},
        {{"--fps", "20"}, 20, "20/1"},
        {{"--start", "0.5"}, 5, "10/1"},
        {{"--start", "0:00.5", "--duration", "0.2"}, 2, "10/1"},
        {{"--duration", "0.3", "--fps", "30"}, 9, "30/1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = with(quick, {s_clip, "-o", "c.webm", "-o", "c.json"});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        // Every case writes to the same two names, so a failed run must stop the test here, or the
        // files of the case before would be read instead.
        ASSERT_EQ(r.status, 0) << c.options[0] << ": " << r.err;
        const Probe p = probe(path("c.webm"));
        EXPECT_EQ(p.frames, c.frames) << c.options[0];
        EXPECT_EQ(p.rate, c.rate) << c.options[0];
        EXPECT_EQ(nlohmann::json::parse(readFile(path("c.json"))).at("frames").size(), std::size_t(c.frames))
            << c.options[0];
    }
}

TEST_F(Video, TheSameClipGivesTheSameBytesWhateverTheThreads)
{
    const std::vector<std::string> outputs = {"-o", "c.mp4", "-o", "c.webm", "-o", "c.json", "-o", "c.gif"};
    ASSERT_EQ(run(with(with(quick, {s_clip, "-j", "1"}), outputs)).status, 0);
    // Kept in memory because the later runs overwrite the same files.
    std::vector<std::string> first;
    for (const char* name : {"c.mp4", "c.webm", "c.json", "c.gif"})
        first.push_back(readFile(path(name)));
    for (const char* threads : {"3", "8"}) {
        ASSERT_EQ(run(with(with(quick, {s_clip, "-j", threads}), outputs)).status, 0);
        // k walks through first in step with the names, so this list must keep the order of the
        // one above. The bytes are compared inside EXPECT_TRUE so that a mismatch doesn't print
        // whole binary files.
        std::size_t k = 0;
        for (const char* name : {"c.mp4", "c.webm", "c.json", "c.gif"})
            EXPECT_TRUE(readFile(path(name)) == first[k++]) << name << " with -j " << threads;
    }
}

TEST_F(Video, AClipDocumentRendersAgainAtAnySize)
{
    ASSERT_EQ(run(with(quick, {s_clip, "-o", "c.json", "-o", "c.gif", "--frames", "c%02d.png"})).status, 0);
    // The tool runs in the work folder, so the bare name finds the document just written. Equal
    // bytes below mean that the document holds all that drawing needs.
    const Result same = run({"render", "c.json", "-o", "r.gif", "--frames", "r%02d.png"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.err.find("drew 10 frames"), std::string::npos) << same.err;
    EXPECT_TRUE(readFile(path("r.gif")) == readFile(path("c.gif")));
    EXPECT_TRUE(readFile(path("r05.png")) == readFile(path("c05.png")));
    // 160 is 2.5 times the clip's width of 64, so the height becomes 48 x 2.5 = 120.
    const Result big = run({"render", "c.json", "--output-size", "160", "-o", "big.mp4"});
    ASSERT_EQ(big.status, 0) << big.err;
    const Probe p = probe(path("big.mp4"));
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    EXPECT_EQ(p.frames, 10);
    EXPECT_EQ(p.rate, "10/1");
}

TEST_F(Video, WhatAClipCannotTakeIsRefused)
{
    // The header is that of a valid clip but its one frame is an empty object, so the last case
    // below gets as far as frames[0] and fails there.
    writeFile(path("c.json"), "{\"format\":\"primova-clip\",\"version\":1,\"rate\":[10,1],\"frames\":[{}]}");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // In these cases status 2 goes with a command line that is refused, and 1 with a failure over
    // the input itself: a missing file, a broken document, or a start at 9 s in a clip of 1 s.
    const Case cases[] = {
        {{s_clip, "-o", "c.svg"}, 2, "c.svg: a clip is written as .mp4, .webm, .gif, .webp, .json"},
        {{s_clip, "-o", "c.png"}, 2, "c.png: a clip is written as"},
        {{s_clip, "-o", "-"}, 2, "-: a clip is written as"},
        {{s_clip, "--refine", "-o", "c.mp4"}, 2, "--refine: is not taken with a clip"},
        {{s_clip, "--time-limit", "1", "-o", "c.mp4"}, 2, "--time-limit: is not taken with a clip"},
        {{s_clip, "--bounds", "0,0,50,50", "-o", "c.mp4"}, 2, "--bounds: is not taken with a clip"},
        {{s_clip, "-a", "auto", "-o", "c.mp4"}, 2, "--alpha: auto (or an --alpha-range) is not taken with a clip"},
        {{s_clip, "--palette", "4", "-o", "c.mp4"}, 2, "--palette: is not taken with a clip"},
        {{s_clip, "--frame-delay", "50", "-o", "c.gif"}, 2, "--frame-delay: is not taken with a clip: its frames"},
        {{s_clip, "--start", "soon", "-o", "c.mp4"}, 2, "--start: 'soon' is not a time in the clip"},
        {{s_clip, "--start", "9", "-o", "c.mp4"}, 1, "no frames in the range asked for"},
        {{s_clip, "--fps", "0", "-o", "c.mp4"}, 2, "0 is out of range"},
        {{photo, "--fps", "10", "-o", "c.mp4"}, 2, "--fps: needs a video input"},
        {{photo, "--independent", "-o", "c.mp4"}, 2, "--independent: needs a video input"},
        {{"missing.mp4", "-o", "c.mp4"}, 1, "missing.mp4: cannot open"},
        {{photo, "-o", "c.mkv"}, 2, "unknown file extension .mkv"},
        {{"render", "c.json", "-o", "r.mp4"}, 1, "c.json: frames[0].format"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        // Only part of the message is matched, so the text around it may change without breaking
        // the case.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No refused run may leave an output behind, not even an empty one; only the document written
    // above remains.
    EXPECT_EQ(files(), std::set<std::string>{"c.json"});
}

// --focus and --weights weight every frame of a clip alike, the same on
// every thread count; each frame's document records them as a photo's does.
TEST_F(Video, WeightsAndFocusWeightEveryFrame)
{
    // The clip's own size: white on its left half.
    RgbaImage mask(64, 48);
    // The grey values are kept apart from the picture because the hash recorded in the document is
    // checked against them, one byte per pixel, further down.
    std::vector<std::uint8_t> greys(64 * 48);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        // i % 64 is the column: pixel 100 is column 36 of the second row, so it is black.
        greys[i] = i % 64 < 32 ? 255 : 0;
        std::fill_n(&mask.pixels[4 * i], 3, greys[i]);
        mask.pixels[4 * i + 3] = 255;
    }
    writeFile(path("left.png"), primova::image::encodePng(mask));
    // Deliberately not the clip's size, for the refusal at the end.
    writeFile(path("square.png"), primova::image::encodePng(RgbaImage(30, 30)));
    const std::vector<std::string> outputs = {"-o", "c.json", "-o", "c.mp4"};
    ASSERT_EQ(run(with(with(quick, {s_clip, "-o", "plain.json"}), {})).status, 0);
    std::string first;
    for (const char* threads : {"1", "3"}) {
        const Result r = run(with(with(quick, {s_clip, "--focus", "centre", "-j", threads}), outputs));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = readFile(path("c.json")) + readFile(path("c.mp4"));
        // The run with one thread fills first and so matches itself; the run with three is the
        // real comparison.
        if (first.empty())
            first = bytes;
        EXPECT_TRUE(bytes == first) << "-j " << threads;
    }
    const nlohmann::json plain = nlohmann::json::parse(readFile(path("plain.json")));
    const nlohmann::json focused = nlohmann::json::parse(readFile(path("c.json")));
    // Taken from the library's defaults, so that the test follows if the default scale changes.
    const std::uint32_t scale = primova::session::RunOptions().weightsScale;
    ASSERT_EQ(focused.at("frames").size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        const nlohmann::json& frame = focused["frames"][k];
        EXPECT_EQ(frame["options"]["weights"], (nlohmann::json{{"focus", "centre"}, {"scale", scale}})) << k;
        EXPECT_FALSE(plain["frames"][k]["options"].contains("weights")) << k;
    }
    // Checked on the first and the last frame, to show that the weights act on frames carried on
    // as well as on the one searched from nothing.
    EXPECT_NE(focused["frames"][0]["shapes"], plain["frames"][0]["shapes"]);
    EXPECT_NE(focused["frames"][9]["shapes"], plain["frames"][9]["shapes"]);
    // A weighted clip document draws again like any other.
    ASSERT_EQ(run({"render", "c.json", "-o", "r.mp4"}).status, 0);

    const Result masked = run(with(quick, {s_clip, "--weights", "left.png", "--weights-scale", "20", "-o", "m.json"}));
    ASSERT_EQ(masked.status, 0) << masked.err;
    const nlohmann::json weighted = nlohmann::json::parse(readFile(path("m.json")));
    for (const nlohmann::json& frame : weighted.at("frames"))
        EXPECT_EQ(frame["options"]["weights"],
                  (nlohmann::json{{"mask", "left.png"}, {"fnv1a64", primova::session::maskHash(greys)}, {"scale", 20}}));
    // A frame from the middle must differ from the unweighted run, so the mask is used and not
    // merely recorded.
    EXPECT_NE(weighted["frames"][5]["shapes"], plain["frames"][5]["shapes"]);

    const Result refused = run(with(quick, {s_clip, "--weights", "square.png", "-o", "bad.json"}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("square.png: mask is 30 x 30 pixels"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(path("bad.json")));
}

TEST_F(Video, AnInterruptedClipKeepsTheFramesDone)
{
    // Many frames of many shapes: the run is stopped in the middle.
    const pid_t pid = start({s_clip, "-n", "400", "--fps", "100", "-j", "2", "--progress", "plain", "-o", "c.mp4",
                             "-o", "c.json"});
    // The limit keeps the test from hanging if the tool never reports a second frame. Until the
    // child has created its error file, readFile gives an empty string and the loop just waits on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(io("err")).find("frame 2/") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGINT);
    const Result r = finish(pid);
    // 128 + SIGINT (2). finish gives 130 both for that exit status and for death by the signal, so
    // the complete files checked below are what shows that the tool wound up properly.
    ASSERT_EQ(r.status, 130) << r.err;
    const std::size_t frames = nlohmann::json::parse(readFile(path("c.json"))).at("frames").size();
    // The second frame was reported before the signal, so at least 2 are kept. All of them would
    // be 100, from 1 s at 100 per second.
    EXPECT_GE(frames, 2u);
    EXPECT_LT(frames, 100u);
    // Video and document must stop at the same frame, so that rendering the document again would
    // match the video.
    EXPECT_EQ(probe(path("c.mp4")).frames, int(frames));
    EXPECT_EQ(files(), (std::set<std::string>{"c.mp4", "c.json"}));
}

TEST_F(Video, ChromiumPlaysTheMp4AndTheWebm)
{
    if (!haveProgram("chromium"))
        GTEST_SKIP() << "chromium is not installed";
    // The videos and the page share the work folder, so the page's relative names c.mp4 and c.webm
    // resolve.
    ASSERT_EQ(run(with(quick, {s_clip, "-o", "c.mp4", "-o", "c.webm"})).status, 0);
    // Each video's events as the page sees them, in <pre id="out">.
    writeFile(path("page.html"), R"(<!doctype html><html><body><pre id="out"></pre><script>
const out = document.getElementById('out'), seen = {};
const show = () => { out.textContent = Object.keys(seen).sort().map(k => k + ':' + seen[k]).join('\n'); };
for (const [src, type] of [['c.mp4', 'video/mp4; codecs="avc1.64000a"'], ['c.webm', 'video/webm; codecs="vp9"']]) {
  const v = document.createElement('video');
  v.muted = true;
  seen[src] = ' ' + v.canPlayType(type);
  for (const e of ['loadeddata', 'playing', 'error'])
    v.addEventListener(e, () => { seen[src] += ' ' + e + ' ' + v.videoWidth + 'x' + v.videoHeight + ' ' + v.duration.toFixed(1); show(); });
  v.src = src;
  document.body.appendChild(v);
  v.play().catch(() => {});
}
show();
</script></body></html>)");
    // A fresh profile keeps the run apart from any browser already in use and from its settings.
    char profile[] = "/tmp/primova-video-chromium-XXXXXX";
    ASSERT_NE(::mkdtemp(profile), nullptr);
    const std::string command = headlessChromium(profile) +
                                " --autoplay-policy=no-user-gesture-required --timeout=4000 --dump-dom " +
                                shellQuoted("file://" + path("page.html")) + " 2>/dev/null";
    // The dumped page includes the text that its script has put into the pre element. A failed
    // command gives an empty string, so both checks below fail.
    const std::string dom = output(command);
    fs::remove_all(profile);
    // The events must follow one another directly: an error event in between would break the
    // match. The size and duration are those of the clip, 10 frames at 10 per second.
    EXPECT_NE(dom.find("c.mp4: probably loadeddata 64x48 1.0 playing 64x48 1.0"), std::string::npos) << dom;
    EXPECT_NE(dom.find("c.webm: probably loadeddata 64x48 1.0 playing 64x48 1.0"), std::string::npos) << dom;
}

#else

TEST_F(Video, WithoutFfmpegAVideoIsRefusedWithTheReason)
{
    // A photo to be written as a video and a clip to be read are both refused, even when the
    // clip's output is a .gif. The second needs the test clip, so the ffmpeg program is required
    // here too.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{photo, "-n", "2", "-o", "b.mp4"}, std::vector<std::string>{s_clip, "-o", "c.gif"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("built without video support"), std::string::npos) << r.err;
    }
    // The refusal comes before any output file is left in the work folder.
    EXPECT_TRUE(files().empty());
}

#endif
