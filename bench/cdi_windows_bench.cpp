// The CDI result windows, offscreen. A project over the dipole test system
// whose CND (written by the CDI engine in the setup) is drawn in the
// draw-existing mode into the discrete and the layered image windows, with
// the surface, altitude, penetration and layer-boundary overlays, axes and
// colour tables.
//   Redraw/lines/records: both windows drawn again as command 664 has them
//   (the file opened and read again, every line drawn as a section with its
//   overlays, axes and colour scale, the windows painted), beside the same
//   blocks of the same lines (read once) bound to bare xImage sections of
//   the same frames, rendered and drawn. Items are cells (records x levels
//   x 2 blocks); allocs_per_cell and allocs_per_line count the heap
//   allocations of one redraw over its cells and over its lines.
// Messages go to the dialog seam: any message posted fails the benchmark.
#include "bench/BesideBaseline.h"
#include "bench/Headless.h"
#include "bench/CountAllocations.h"
#include "bench/CdiSetup.h"

#include "cdi/xCondSectionWin.h"
#include "cdi/xCondaPrs.h"
#include "graphs/xGraphWin.h"
#include "graphs/xImage.h"
#include "powerpp/testkit.h"
#include "powerpp/window.h"
#include "shell/project/xObject.h"
#include "shell/project/xProject.h"
#include "shell/xPrsCont.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Every allocation of the program is counted: a redraw's count over its
// cells shows whether anything is allocated per cell.
namespace {

using kst::bench::FirstMessage;
using namespace kst::cdibench;

// A project folder with the dipole system, its parameter file, an AMP of
// the lines and the CND the engine made of it.
struct Project {
    std::filesystem::path dir;

    Project(int lines, int records) {
        dir = std::filesystem::temp_directory_path() / ("kst-cdi-windows-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(KST_CDI_TEST_DATA "/DIPOLE.DSC", dir / "T.DSC");
        DIRECTORY d;
        xvt_fsys_convert_str_to_dir(dir.string().c_str(), &d);
        SetDescriptorDirectory(d);
        SetDescriptorFileName("T.DSC");
        SetParDirectory(d);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", (dir / "T.DSC").string().c_str());
        std::ofstream(dir / "T.PAR", std::ios::binary).write(header.data(), static_cast<std::streamsize>(header.size()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        Setup s(10, 0, lines, records, (dir / "T.AMP").string());
        s.Pass((dir / "T.CND").string());
    }
    ~Project() {
        CloseEMDescriptor();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The baseline: one bare image per line and block, in the frame of the
// window's section, over a pixmap of the window's size.
struct BareSections {
    WINDOW pixmap;
    CWindow* window;
    xMCond file;
    std::vector<FloatMatrix> lines;
    std::vector<xImage*> images;
    FloatArray levels;

    BareSections(const std::string& path, xCondSectionWin* discrete, xCondSectionWin* layered) {
        const CRect client = discrete->GetLocalFrame();
        pixmap = xvt_pmap_create(NULL_WIN, static_cast<short>(client.Width()), static_cast<short>(client.Height()));
        window = new CWindow(nullptr, pixmap, 0);
        file.SetPath(path.c_str());
        file.OpenForInput();
        file.ReadHeader();
        levels = file.GetDepths();
        // The lines in memory, in the order the windows show them.
        xMLine line(&file);
        while (file.ReadNextLine(line)) {
            FloatMatrix m(0, line.GetNRecords() - 1, 0, line.GetNCols() - 1);
            for (std::int32_t k = 0; k < line.GetNRecords(); ++k) {
                const FloatArray& row = *line.RowAt(k);
                std::copy_n(row.GetData(), line.GetNCols(), &m(k, 0));
            }
            lines.push_back(std::move(m));
        }
        for (xCondSectionWin* w : {discrete, layered})
            for (const xImage* s : w->GetSections()) {
                const CRect f = s->GetFrame();
                auto* image = new xImage(window, CRect(0, 0, f.Width(), f.Height()), xWorldRect());
                image->SetXRange(s->GetWStartX(), s->GetWEndX());
                image->SetYRange(s->GetWStartY(), s->GetWEndY());
                image->SetZRange(s->GetWStartZ(), s->GetWEndZ());
                image->SetZScaleType(s->GetZScaleType());
                std::int32_t x = 0;
                s->GetXArray(x);
                image->SelectXArray(x);
                image->SetYArray(&levels);
                images.push_back(image);
            }
    }
    ~BareSections() {
        delete window;
        xvt_vobj_destroy(pixmap);
    }

    void Draw() {
        const std::size_t n = lines.size();
        for (std::size_t i = 0; i < images.size() && n; ++i) {
            FloatMatrix& line = lines[i % n];
            const std::int32_t first = file.GetBlockStart(static_cast<std::int32_t>(i / n));
            images[i]->SetDataSet(&line, 0, line.GetNRows() - 1, first, first + file.GetNumDepths() - 1, 0);
            images[i]->ArrangeAll(3);
            images[i]->DoDraw(MaxRect());
        }
    }
};

void Redraw(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0)), records = static_cast<int>(state.range(1));
    xvt::seam::Enable();
    Project project(lines, records);
    pp::test::AppFixture fx;
    auto p = std::make_unique<xCondaPrs>(fx.app(), 704);
    xCondaRecord& r = p->Record();
    r.xCondaValues::SetDefaults();
    r.inputEntry = RWCollectableString("T.AMP");
    r.outputName = "T.CND";
    r.defineAutomatically = 0;
    r.mode = kCdiDrawExisting;
    r.showDisplay = 1;
    r.graphSelection = 0x3;
    r.lineDrawingOrder = 1;
    r.horizontalScale = 100000;
    r.topography = 1;
    r.altitude = 1;
    r.penetration = 1;
    r.layers = 3;
    r.layerBoundaries = 0x3;
    r.asciiOutput = kCdiNoOutput;
    p->SelectInput("");
    p->Execute(1);
    pp::test::Pump();
    auto* discrete = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    auto* layered = dynamic_cast<xCondSectionWin*>(p->FindWindow(2));
    if (!FirstMessage().empty() || !discrete || !layered ||
        discrete->GetSections().size() != static_cast<std::size_t>(lines) ||
        layered->GetSections().size() != static_cast<std::size_t>(lines)) {
        state.SkipWithError(("the windows were not drawn: " + FirstMessage()).c_str());
        return;
    }
    BareSections bare((project.dir / "T.CND").string(), discrete, layered);

    auto redraw = [&] {
        p->DoCommand(kReplotLinesCmd, p->FindWindow(1));
        p->DoCommand(kReplotLinesCmd, p->FindWindow(2));
        pp::test::Pump();
    };
    const long before = kst::bench::Allocations();
    redraw();
    const long perRedraw = kst::bench::Allocations() - before;

    const auto calls = kst::bench::BesideBaseline(state, redraw, [&] { bare.Draw(); });
    if (!FirstMessage().empty()) {
        state.SkipWithError(("a message was posted: " + FirstMessage()).c_str());
        return;
    }
    const double cells = 2.0 * lines * records * bare.file.GetNumDepths();
    state.counters["allocs_per_cell"] = static_cast<double>(perRedraw) / cells;
    state.counters["allocs_per_line"] = static_cast<double>(perRedraw) / lines;
    state.SetItemsProcessed(calls * static_cast<std::int64_t>(cells));
    p->CloseAll();
    p.reset();
    pp::test::Pump();
    xvt::seam::Disable();
}
BENCHMARK(Redraw)
    ->ArgNames({"lines", "records"})
    ->Args({20, 5000})
    ->Args({10, 5000})
    ->Args({20, 2500})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
