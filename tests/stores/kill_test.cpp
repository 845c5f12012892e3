// A save killed at each of its file-changing system calls in turn, through real processes: the
// save runs once under strace to list its calls on the store's files, then again from the same
// files for each call, killed as that call begins. Whatever the step, the store must read back
// the state before the save or the one after it, never an empty, lost or set-aside store; a
// second save of the library killed at the same step must not change that, and
// the next save must succeed, keep every acknowledged record and remove the temporary file a kill
// inside the write left (and nothing of a similar name beside it). Each store runs from its first
// save (no file yet) and with records in it.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "stores/store_cases.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

namespace fs = std::filesystem;

// The calls that can change a file or a folder. Each is counted per process on its own, as
// strace counts them for its `when=`.
const std::vector<std::string> kChanging = {"open",   "openat",  "creat",   "write",     "pwrite64", "writev",
                                            "fsync",  "fdatasync", "rename", "renameat", "renameat2", "unlink",
                                            "unlinkat", "mkdir",   "mkdirat", "ftruncate", "link",     "linkat"};

struct Step {
    std::string call;
    int nth = 0;        // of that call in its process, from 1
    std::string label;  // the call and the paths it names, temporary names made alike
};

std::ostream& operator<<(std::ostream& out, const Step& step) {
    return out << step.call << " #" << step.nth << " " << step.label;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

// One line of `strace -f -y` output: "PID  name(args) = result". Resumed halves of calls
// ("<... name resumed>") are not new calls.
std::optional<std::pair<std::string, std::string>> call_of(const std::string& line) {
    static const std::regex shape(R"(^(\d+)\s+([a-z0-9_]+)\()");
    std::smatch match;
    if (!std::regex_search(line, match, shape)) return std::nullopt;
    return std::make_pair(match[1].str(), match[2].str());
}

bool changes_files(const std::string& call, const std::string& line) {
    if (std::find(kChanging.begin(), kChanging.end(), call) == kChanging.end()) return false;
    if (call == "open" || call == "openat")
        return line.find("O_CREAT") != std::string::npos || line.find("O_WRONLY") != std::string::npos ||
               line.find("O_RDWR") != std::string::npos || line.find("O_TRUNC") != std::string::npos;
    return true;
}

std::string label_of(const std::string& call, const std::string& line, const std::string& root) {
    static const std::regex path(R"(["<](/[^"<>]*)[">])");
    static const std::regex temp(R"(\.[A-Za-z0-9]{6}\.tmp)");
    std::string label = call;
    auto args_end = line.rfind(") = ");
    std::string args = line.substr(0, args_end == std::string::npos ? line.size() : args_end);
    for (std::sregex_iterator it(args.begin(), args.end(), path), end; it != end; ++it) {
        std::string named = (*it)[1].str();
        if (!named.starts_with(root)) continue;
        label += " " + std::regex_replace(named.substr(root.size()), temp, ".XXXXXX.tmp");
    }
    return label;
}

std::vector<Step> file_steps(const std::string& log, const std::string& root) {
    std::vector<Step> steps;
    std::map<std::pair<std::string, std::string>, int> counts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        auto call = call_of(line);
        if (!call) continue;
        int nth = ++counts[*call];
        // A call that failed (a folder that is already there) changed nothing.
        if (line.find(root) == std::string::npos || !changes_files(call->second, line) ||
            line.find(") = -1 ") != std::string::npos)
            continue;
        steps.push_back({call->second, nth, label_of(call->second, line, root)});
    }
    return steps;
}

// The temporary siblings of `store` ("<name>.XXXXXX.tmp") in its folder.
std::vector<std::string> temporaries_of(const fs::path& store) {
    std::vector<std::string> names;
    const std::regex pattern(std::regex_replace(store.filename().string(), std::regex(R"([.])"), R"(\.)") +
                             R"(\.[A-Za-z0-9]{6}\.tmp)");
    if (!fs::exists(store.parent_path())) return names;
    for (const auto& entry : fs::directory_iterator(store.parent_path()))
        if (std::string name = entry.path().filename().string(); std::regex_match(name, pattern)) names.push_back(name);
    return names;
}

// Files beside `store` whose names are close to its temporaries' but are not one: the user's,
// never to be removed.
std::vector<fs::path> similar_names(const fs::path& store) {
    const std::string name = store.filename().string();
    return {store.parent_path() / (name + ".3jRsV.tmp"), store.parent_path() / (name + ".3jRsVY.tmp.keep"),
            store.parent_path() / ("x" + name + ".3jRsVY.tmp"), store.parent_path() / (name + ".3jRsVY.TMP")};
}

class Snapshot {
public:
    Snapshot() : copy_(make_temp_dir("snapshot") / "data") {
        if (fs::exists(app_data_dir())) fs::copy(app_data_dir(), copy_, fs::copy_options::recursive);
    }
    void restore() const {
        fs::remove_all(app_data_dir());
        if (fs::exists(copy_)) fs::copy(copy_, app_data_dir(), fs::copy_options::recursive);
    }

private:
    fs::path copy_;
};

// Runs `call` once uninterrupted under strace: its file-changing steps, in order.
std::vector<Step> traced_steps(const IpcCall& call) {
    auto log = make_temp_dir("trace") / "log";
    std::string traced;
    for (const auto& name : kChanging) traced += (traced.empty() ? "" : ",") + name;
    auto run = run_call(call, {STRACE, "-f", "-qq", "-y", "-o", log.string(), "-e", "trace=" + traced});
    EXPECT_EQ(run.exit_code, 0) << call.command << ": " << run.out;
    return file_steps(read_file(log), app_data_dir().parent_path().string());
}

IpcRun killed_at(const IpcCall& call, const Step& step) {
    return run_call(call, {STRACE, "-f", "-qq", "-o", "/dev/null", "-e",
                           "inject=" + step.call + ":signal=KILL:when=" + std::to_string(step.nth)});
}

void expect_old_or_new(const StoreCase& store, const std::vector<std::string>& before,
                       const std::vector<std::string>& after, const std::string& when) {
    auto state = store.read_back();
    EXPECT_TRUE(state == before || state == after)
        << when << ": reads " << joined(state) << ", before " << joined(before) << ", after " << joined(after);
    EXPECT_EQ(set_aside_files(), std::vector<std::string>{}) << when;
}

void kill_at_every_step(const StoreCase& store, bool with_records) {
    const bool account_store = std::string(store.name) != "desktop_state";
    if (account_store || with_records) sign_in_locally();
    if (with_records && account_store) {
        for (const char* id : {"r1", "r2"}) ASSERT_EQ(run_call(store.save(id)).exit_code, 0);
    }

    const IpcCall save = store.save("x");
    const Snapshot start;
    const auto before = store.read_back();
    const auto steps = traced_steps(save);
    const auto after = store.read_back();
    ASSERT_FALSE(steps.empty());
    // What the save keeps of the state before it must survive every kill.
    std::vector<std::string> kept;
    for (const auto& entry : before)
        if (std::find(after.begin(), after.end(), entry) != after.end()) kept.push_back(entry);

    int kills_leaving_a_temporary = 0;
    for (const auto& step : steps) {
        std::ostringstream name;
        name << store.name << " killed at " << step;
        SCOPED_TRACE(name.str());
        start.restore();
        auto killed = killed_at(save, step);
        EXPECT_EQ(killed.signal, SIGKILL) << "the step was not reached: " << killed.out;
        expect_old_or_new(store, before, after, "after one kill");
        if (!temporaries_of(store.file()).empty()) ++kills_leaving_a_temporary;

        // The same save killed again at the same step, from what the first kill left: in the
        // library, whose backup must then still hold every record (the other stores keep no
        // second file that a second kill could lose).
        if (with_records && std::string(store.name) == "library") {
            const Snapshot between;
            const auto between_state = store.read_back();
            const auto again = traced_steps(save);
            const auto again_after = store.read_back();
            between.restore();
            auto same = std::find_if(again.begin(), again.end(), [&](const Step& s) { return s.label == step.label; });
            if (same != again.end()) {
                EXPECT_EQ(killed_at(save, *same).signal, SIGKILL);
                expect_old_or_new(store, between_state, again_after, "after two kills");
            }
        }

        for (const auto& similar : similar_names(store.file())) write_file(similar, similar.filename().string());
        auto next = run_call(store.save("y"));
        EXPECT_EQ(next.exit_code, 0) << next.out;
        auto state = store.read_back();
        for (const auto& entry : kept)
            EXPECT_NE(std::find(state.begin(), state.end(), entry), state.end()) << entry << " lost: " << joined(state);
        EXPECT_NE(std::find(state.begin(), state.end(), store.entry("y")), state.end()) << joined(state);
        EXPECT_EQ(set_aside_files(), std::vector<std::string>{});
        EXPECT_EQ(temporaries_of(store.file()), std::vector<std::string>{});
        for (const auto& similar : similar_names(store.file()))
            EXPECT_EQ(read_file(similar), similar.filename().string()) << similar;
    }
    // Kills between creating the temporary file and renaming it leave it behind: the check above
    // saw real orphans go.
    EXPECT_GT(kills_leaving_a_temporary, 0);
}

class KillAtEveryStep : public ::testing::TestWithParam<std::string> {};

TEST_P(KillAtEveryStep, first_save_of_a_new_store) { kill_at_every_step(store_case(GetParam()), false); }
TEST_P(KillAtEveryStep, save_into_a_store_with_records) { kill_at_every_step(store_case(GetParam()), true); }

INSTANTIATE_TEST_SUITE_P(Stores, KillAtEveryStep,
                         ::testing::Values("library", "blueprints", "guides", "history", "preferences",
                                           "desktop_state"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelvaro::test
