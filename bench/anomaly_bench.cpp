// The anomaly engine beside plain baselines, on an amplitude file of 20
// lines x 5000 records (components 107 and 109, 24 taus, planted bumps,
// seeded noise):
//  - building the RL lines, and RL plus the search at G = 1, 4, 16, 64,
//    beside a plain pass of the same file summing every amplitude;
//  - picking every line with the program's event pump beside a pump that
//    does nothing;
//  - saving and restoring 10^5 anomalies in a list file beside a plain
//    write and read of the same bytes (together, and each half alone); the
//    plain write replaces its file as safely as the list file's does: a new
//    file beside it, synced, renamed over it.
// The whole run uses the program's heap policy (kst::win32::UseProgramHeap).
#include "BesideBaseline.h"
#include "Headless.h"

#include "anomaly/engine/xAnmFactory.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xRLProfile.h"
#include "core/xEventPump.h"
#include "powerpp/testkit.h"
#include "rw/replace.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"
#include "ui/xToolkitPump.h"
#include "win32/win32.h"
#include "xvt/xvt_seam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// The heap as the program's main sets it up.
const bool kProgramHeap = [] {
    kst::win32::UseProgramHeap();
    return true;
}();

constexpr int kLines = 20, kRecords = 5000, kTaus = 24;

const std::string& Folder() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "kst-anomaly-bench";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// Writes the AMP once.
const std::string& AmpPath() {
    static const std::string path = [] {
        xvt::seam::Enable();
        const std::string p = Folder() + "/B.AMP";
        xMAmp amp;
        xTRClasf comps;
        comps.Entry(109) = 0;
        comps.Entry(107) = 1;
        comps.Entry(109) = 1;
        FloatArray taus(1, kTaus);
        for (int i = 1; i <= kTaus; ++i) taus(i) = static_cast<float>(1e-5 * std::pow(1000.0, (i - 1) / double(kTaus - 1)));
        amp.DefineLayout(comps, taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        amp.SetPath(p.c_str());
        amp.OpenForOutput();
        amp.WriteHeader();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        const int width = amp.xMFile::GetRecordLength();
        FloatArray row(0, width - 1);
        for (int l = 0; l < kLines; ++l) {
            xMLine line(&amp);
            line.Create(amp.SeekToEnd(), width, 0, 0);
            line.SetLineNumber(1000 + l);
            line.SetState(1);
            for (int k = 0; k < kRecords; ++k) {
                row.Fill(0.0f);
                row(0) = static_cast<float>(k);
                row(1) = 10.0f * k;
                row(2) = 100.0f * l;
                for (std::int32_t c : {107, 109}) {
                    const int fc = amp.GetFirstChannel(c);
                    float bump = 0;
                    for (int m = 250; m < kRecords; m += 500) bump += 5.0f * std::exp(-0.5f * float((k - m) * (k - m)) / 100.0f);
                    for (int i = 0; i < kTaus; ++i) row(fc + i) = (1.0f + bump + noise(rng)) * 1000.0f / float(1 + i);
                }
                line.UpdateRanges(row);
                line.AppendRow(&row);
            }
            line.Flush();
            amp.UpdateRanges(line);
        }
        amp.WriteHeader();
        amp.Close();
        return p;
    }();
    return path;
}

struct OpenAmp {
    xMAmp amp;
    OpenAmp() {
        amp.SetPath(AmpPath().c_str());
        amp.OpenForInput();
        amp.ReadHeader();
    }
};

// The plain pass: every amplitude of every record summed.
double PlainPass(xMAmp& amp) {
    xMLine line(&amp);
    amp.Rewind();
    double sum = 0;
    while (amp.ReadNextLine(line))
        for (int r = 0; r < line.GetNRecords(); ++r) {
            const FloatArray* row = line.RowAt(r);
            for (int j = 0; j < row->GetLength(); ++j) sum += row->GetData()[j];
        }
    return sum;
}

// Picks every line as the Anomaly Picker does: the RL lines made, then on
// each line the search and collection at group size G. Answers how many
// anomalies it found.
std::size_t PickEveryLine(xMAmp& amp, std::int32_t* mask, int G) {
    xRLFile rl(amp);
    rl.Create();
    xAnmList list;
    for (int l = 0; l < kLines; ++l) {
        xAnmFactory f;
        f.SetLine(rl.LoadLine(1000 + l));
        f.SetAnomalyList(&list);
        f.SetSelectionMask(mask);
        f.SetThreshold(5.0f);
        f.SetGroupSize(G);
        f.Run();
    }
    const std::size_t found = list.entries();
    list.clearAndDestroy();
    return found;
}

void BM_RLLines(benchmark::State& state) {
    OpenAmp o;
    double sink = 0;
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            xRLFile rl(o.amp);
            rl.Create();
            for (int l = 0; l < kLines; ++l) sink += rl.LoadLine(1000 + l)->GetNRecords();
        },
        [&] { sink += PlainPass(o.amp); });
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(n * kLines * kRecords);
}
BENCHMARK(BM_RLLines)->UseManualTime()->Iterations(3);

void BM_RLAndSearch(benchmark::State& state) {
    OpenAmp o;
    const int G = static_cast<int>(state.range(0));
    std::int32_t mask = 0x02FF0400;
    std::size_t found = 0;
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            found = PickEveryLine(o.amp, &mask, G);
        },
        [&] { benchmark::DoNotOptimize(PlainPass(o.amp)); });
    state.counters["anomalies"] = static_cast<double>(found);
    state.SetItemsProcessed(n * kLines * kRecords);
}
BENCHMARK(BM_RLAndSearch)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->UseManualTime()->Iterations(3);

// Picking every line as the process does (the RL lines made, then on each
// line the search and collection, the factory telling its steps and pumping
// events every 64 of them) with the program's event pump, beside the same
// with a pump that does nothing. A Qt application is running, as in the
// program; the window-free picking is what the Anomaly Picker runs per line.
void NoPump(bool) {}

void BM_PickLinesPump(benchmark::State& state) {
    pp::test::AppFixture fx;
    OpenAmp o;
    std::int32_t mask = 0x02FF0400;
    std::size_t found = 0;
    auto pick = [&] {
        found = PickEveryLine(o.amp, &mask, 4);
    };
    const kst::EventPump previous = kst::SetEventPump(&NoPump);
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            kst::SetEventPump(&ToolkitEventPump);
            pick();
        },
        [&] {
            kst::SetEventPump(&NoPump);
            pick();
        });
    kst::SetEventPump(previous);
    state.counters["anomalies"] = static_cast<double>(found);
    state.SetItemsProcessed(n * kLines * kRecords);
}
BENCHMARK(BM_PickLinesPump)->UseManualTime()->Iterations(5);

// The list of 10^5 anomalies the list file benchmarks store, each with two
// component values.
struct StoredList {
    static constexpr int kCount = 100000;
    xAnmList list;
    std::string path = Folder() + "/B.ANM";
    std::vector<char> bytes;
    StoredList() {
        for (int i = 0; i < kCount; ++i) {
            auto* a = new xAPAnomaly(i / 100);
            a->SetTypeWord(0x2020400);
            a->SetCentreFid(static_cast<float>(i));
            a->AddComponentValue(1.0f, 0.0f, 2.0f);
            a->AddComponentValue(3.0f, 0.0f, 4.0f);
            list.append(a);
        }
        kst::anm::WriteList(path, list);
        bytes.resize(std::filesystem::file_size(path));
    }
};

// Made once for all of them.
StoredList& TheStoredList() {
    static StoredList* s = new StoredList;
    return *s;
}

// The plain write of the same bytes, made as safe as the list file's: into
// a new file beside the target, synced, renamed over it.
void PlainReplace(const std::string& target, const std::vector<char>& bytes) {
    const std::string temp = kst::MakeTempBeside(target);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool ok = std::fclose(f) == 0;
    kst::FinishReplace(temp, target, ok);
}

void PlainRead(const std::string& path, std::vector<char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
}

void BM_ListFile(benchmark::State& state) {
    StoredList& s = TheStoredList();
    const std::string plain = Folder() + "/P.BIN";
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            kst::anm::WriteList(s.path, s.list);
            xAnmList back;
            kst::anm::ReadList(s.path, back);
            back.clearAndDestroy();
        },
        [&] {
            PlainReplace(plain, s.bytes);
            PlainRead(plain, s.bytes);
        });
    state.SetItemsProcessed(n * StoredList::kCount);
}
BENCHMARK(BM_ListFile)->UseManualTime()->Iterations(5);

// The two halves on their own.
void BM_ListSave(benchmark::State& state) {
    StoredList& s = TheStoredList();
    const std::string plain = Folder() + "/P.BIN";
    const std::int64_t n = kst::bench::BesideBaseline(
        state, [&] { kst::anm::WriteList(s.path, s.list); }, [&] { PlainReplace(plain, s.bytes); });
    state.SetItemsProcessed(n * StoredList::kCount);
}
BENCHMARK(BM_ListSave)->UseManualTime()->Iterations(5);

void BM_ListRestore(benchmark::State& state) {
    StoredList& s = TheStoredList();
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            xAnmList back;
            kst::anm::ReadList(s.path, back);
            back.clearAndDestroy();
        },
        [&] { PlainRead(s.path, s.bytes); });
    state.SetItemsProcessed(n * StoredList::kCount);
}
BENCHMARK(BM_ListRestore)->UseManualTime()->Iterations(5);


} // namespace
