/*
 * Builds the data package files of the demo week: factor masters for horses, sires, dams, jockeys
 * and trainers, the dam-foal list, breeding-horse and jockey snapshots, and weight tables for each
 * surface. addPackageFiles forks one Rng from the week's seed and passes it through the master
 * writers in a fixed order, so moving a call shifts every later value; snapshots draws nothing and
 * each surface's tables get their own fork. Rows are gathered in std::map keyed by id and written
 * in key order, joined into one OutFile per file. Some horses, sires, dams and jockeys get no row,
 * and extra rows are made for ids that no horse of the week has.
 */
#include "demo/package_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "structure/weights_package.h"
#include "common/text_files.h"
#include "demo/demo_week.h"
#include "demo/factor_domain.h"
#include "demo/rng.h"
#include "demo/text_fields.h"
#include "jvlink/jv_records.h"

namespace tq::demo {

namespace {

long long clampValue(double v, long long hi) {
    // Negative, zero and NaN all give 0; otherwise the value is rounded and capped, so 1234.6 with
    // hi 999 gives 999.
    if (!(v > 0)) return 0;
    return std::min(hi, static_cast<long long>(std::llround(v)));
}

// A file of fixed records from records already built.
OutFile recordFile(std::string_view name, const std::vector<std::string>& records) {
    OutFile f{std::string(name), {}};
    // Records are joined with no separator, one after another.
    for (const auto& r : records) f.bytes += r;
    return f;
}

// Fills every field named "unused..." with digits, as the package's own tools do.
void fillUnused(RecordBuilder& b, Rng& r) {
    for (const Field& f : b.layout().fields())
        if (f.name.rfind("unused", 0) == 0) b.num(f, r.between(0, 999) * (f.width > 3 ? 37 : 1));
}

struct RunTotals {
    int flatRuns = 0, flatPlaced = 0, hurdleRuns = 0, hurdlePlaced = 0;
    long long flatPrize = 0, hurdlePrize = 0;
};

// Counts only earlier runs: this week's races and runs marked abnormality '1' are skipped. Turf
// and dirt count as flat; placed means order 1 to 3.
RunTotals totalsOf(const DemoWeek& w, const Horse& h) {
    RunTotals t;
    for (int ri : h.runs) {
        const Run& run = w.runs[static_cast<std::size_t>(ri)];
        const Race& race = w.races[static_cast<std::size_t>(run.race)];
        if (race.thisWeek || run.abnormality == '1') continue;
        const bool placed = run.order >= 1 && run.order <= 3;
        if (race.surface == Surface::Hurdle) {
            ++t.hurdleRuns;
            t.hurdlePlaced += placed ? 1 : 0;
            t.hurdlePrize += run.prize;
        } else {
            ++t.flatRuns;
            t.flatPlaced += placed ? 1 : 0;
            t.flatPrize += run.prize;
        }
    }
    return t;
}

// A place-rate value: the share of runs in the first three, in hundred-thousandths.
long long placeValue(int placed, int runs, Rng& r) {
    // Smoothed so few runs stay near the middle: 3 placed in 10 runs gives 100000 × 3.4 / 11.2 ≈
    // 30357 before the ±15 % noise; no runs gives 33333.
    return clampValue(100000.0 * (placed + 0.4) / (runs + 1.2) * r.uniform(0.85, 1.15), 999999);
}

void horseMasters(const DemoWeek& w, Rng& r, std::vector<OutFile>& files) {
    const RecordLayout& L = horseFactorLayout();
    std::map<std::string, std::string> rows;  // by horse id
    for (const Horse& h : w.horses) {
        RunTotals t = totalsOf(w, h);
        // The 3 % drop is drawn only for horses with counted runs, so it changes how far r
        // advances.
        if (t.flatRuns + t.hurdleRuns == 0 || r.chance(0.03)) continue;  // newcomers have no row
        RecordBuilder b(L);
        fillUnused(b, r);
        b.set("horse_id", h.id).num("flat_value", placeValue(t.flatPlaced, t.flatRuns, r));
        b.num("flat_count", t.flatRuns).num("hurdle_count", t.hurdleRuns);
        b.num("flat_amount", t.flatPrize).num("hurdle_amount", t.hurdlePrize);
        b.num("hurdle_value", t.hurdleRuns ? placeValue(t.hurdlePlaced, t.hurdleRuns, r) : 0);
        // A phantom id equal to a real horse id below would replace this row.
        rows[h.id] = b.bytes();
    }
    for (const std::string& id : w.phantomHorseIds) {
        RecordBuilder b(L);
        fillUnused(b, r);
        // 1 to 40 flat runs and, one time in ten, 1 to 12 hurdle runs; prize per run is
        // log-normal, about exp(8.5) ≈ 4915 at the median for flat.
        int runs = r.between(1, 40), hurdles = r.chance(0.1) ? r.between(1, 12) : 0;
        b.set("horse_id", id).num("flat_value", placeValue(r.between(0, runs / 2), runs, r));
        b.num("flat_count", runs).num("hurdle_count", hurdles);
        b.num("flat_amount", clampValue(runs * std::exp(r.normal(8.5, 1.3)), 999999999));
        b.num("hurdle_amount", hurdles ? clampValue(hurdles * std::exp(r.normal(8.0, 1.0)), 999999999) : 0);
        b.num("hurdle_value", hurdles ? placeValue(r.between(0, hurdles), hurdles, r) : 0);
        rows[id] = b.bytes();
    }
    std::vector<std::string> records;
    for (auto& [id, bytes] : rows) records.push_back(bytes);
    files.push_back(recordFile(package::kHorseMaster, records));
}

std::string breedingFactorRow(const Breeding& b, bool sire, Rng& r) {
    RecordBuilder rb(breedingFactorLayout());
    fillUnused(rb, r);
    const double q = b.quality;
    // Sires get a log-normal flat count (median about 4900 at quality 0) and 0–900 hurdle runs;
    // dams get 0–60 flat runs and, 20 % of the time, 1–10 hurdle runs.
    const int flatCount = sire ? static_cast<int>(std::exp(r.normal(8.5 + 0.5 * q, 0.7))) : r.between(0, 60);
    const int hurdleCount = sire ? r.between(0, 900) : (r.chance(0.2) ? r.between(1, 10) : 0);
    const double perRun = std::exp(r.normal(9.3 + 0.5 * q, 0.5));
    rb.set("breeding_number", b.id).num("flat_count", std::min(flatCount, 999999)).num("hurdle_count", hurdleCount);
    const long long flatAmount = clampValue(flatCount * perRun, 999999999);
    // Hurdle earnings use 60 % of the same per-run amount.
    const long long hurdleAmount = clampValue(hurdleCount * perRun * 0.6, 999999999);
    rb.num("flat_amount", flatAmount).num("hurdle_amount", hurdleAmount);
    // The total is capped on its own, after the two parts were capped.
    rb.num("total_amount", std::min(flatAmount + hurdleAmount, 999999999LL));
    // Each call draws a fresh value, and the fields are filled in a fixed order, so adding a field
    // shifts all later draws.
    auto value = [&] { return clampValue(r.normal(16000 + 6000 * q, 4500), 999999); };
    rb.num("hurdle_value_any", value());
    for (std::size_t i = 0; i < 4; ++i) {
        rb.num("turf_going[" + std::to_string(i) + "]", value()).num("dirt_going[" + std::to_string(i) + "]", value());
        rb.num("hurdle_going[" + std::to_string(i) + "]", value());
    }
    for (std::size_t i = 0; i < 3; ++i)
        rb.num("turf_distance[" + std::to_string(i) + "]", value()).num("dirt_distance[" + std::to_string(i) + "]", value());
    return rb.bytes();
}

void breedingMasters(const DemoWeek& w, Rng& r, std::vector<OutFile>& files) {
    std::map<std::string, std::string> sires, mares, allDams;
    for (std::size_t i = 0; i < w.sires.size(); ++i) {
        std::string row = breedingFactorRow(w.sires[i], true, r);
        // The row is still built for the last sire, so its draws still advance r.
        if (i + 1 < w.sires.size()) sires[w.sires[i].id] = row;  // the last sire has no row
    }
    for (const Breeding& d : w.dams) {
        std::string row = breedingFactorRow(d, false, r);
        allDams[d.id] = row;
        // About 5 % of dams are left out of the dam master but stay in the full dam list.
        if (!r.chance(0.05)) mares[d.id] = row;
    }
    // The full dam list also holds dams with no horse this week.
    Rng p = r.fork("dams");
    for (std::size_t i = 0; i < w.dams.size(); ++i) {
        Breeding d;
        // One extra dam per real dam, ids "1200" and six digits from 600001 in steps of 11
        // (600001, 600012, …); an id equal to a real dam's would replace that dam's row.
        d.id = "1200" + zeroPad(600001 + static_cast<long long>(i) * 11, 6);
        d.quality = p.normal(0, 0.5);
        allDams[d.id] = breedingFactorRow(d, false, p);
    }
    auto values = [](const std::map<std::string, std::string>& m) {
        std::vector<std::string> v;
        for (const auto& [k, row] : m) v.push_back(row);
        return v;
    };
    files.push_back(recordFile(package::kSireMaster, values(sires)));
    files.push_back(recordFile(package::kDamMaster, values(mares)));
    files.push_back(recordFile(package::kDamListMaster, values(allDams)));
}

void peopleMasters(const DemoWeek& w, Rng& r, std::vector<OutFile>& files) {
    auto row = [&](const Person& p, bool hurdles) {
        RecordBuilder b(jockeyTrainerFactorLayout());
        fillUnused(b, r);
        // The mean rises 9000 per unit of skill with a spread of 3000, clamped to 0–999999.
        auto value = [&](double mean) { return clampValue(r.normal(mean + 9000 * p.skill, 3000), 999999); };
        b.set("code", p.code).num("turf_value", value(14000)).num("dirt_value", value(13500));
        b.num("hurdle_value", hurdles ? value(15000) : 0);
        return b.bytes();
    };
    std::map<std::string, std::string> jockeys, trainers;
    for (std::size_t i = 0; i < w.jockeys.size(); ++i)
        if (i != 1) jockeys[w.jockeys[i].code] = row(w.jockeys[i], i % 5 == 0);  // one new jockey has no row yet
    for (const Person& t : w.trainers) trainers[t.code] = row(t, true);
    std::vector<std::string> j, t;
    for (const auto& [k, v] : jockeys) j.push_back(v);
    for (const auto& [k, v] : trainers) t.push_back(v);
    files.push_back(recordFile(package::kJockeyMaster, j));
    files.push_back(recordFile(package::kTrainerMaster, t));
}

void damFoalList(const DemoWeek& w, Rng& r, std::vector<OutFile>& files) {
    const RecordLayout& L = damFoalLayout();
    std::map<std::string, std::vector<std::string>> byDam;
    int phantom = 0;
    // Phantom foal ids are a four-digit year, "4" and five digits from 10000 in steps of 37; the
    // counter runs over all dams, so each phantom gets a different number.
    auto phantomFoal = [&](int year) { return zeroPad(year, 4) + "4" + zeroPad(10000 + 37 * phantom++, 5); };
    for (std::size_t d = 0; d < w.dams.size(); ++d) {
        const Breeding& dam = w.dams[d];
        // The first dam is always listed; the 4 % drop is drawn only for later dams.
        if (d > 0 && r.chance(0.04)) continue;  // a few dams are not in the list
        std::vector<int> foals = dam.foals;
        // Foals are listed by birth date, not by index.
        std::sort(foals.begin(), foals.end(), [&](int a, int b) {
            return w.horses[static_cast<std::size_t>(a)].birth < w.horses[static_cast<std::size_t>(b)].birth;
        });
        // The first dam's horse is her 22nd foal: beyond the 21 rows compared, so it counts as the first.
        int before = d == 0 ? 21 : dam.foalPositionOfFirst - 1;
        std::vector<std::string> ids;
        int year = dam.birthYear + 3;
        for (int i = 0; i < before; ++i) ids.push_back(phantomFoal(year + i / 2));
        for (int f : foals) {
            ids.push_back(w.horses[static_cast<std::size_t>(f)].id);
            // With 30 % chance a phantom sibling follows, dated the year after that foal.
            if (r.chance(0.3)) ids.push_back(phantomFoal(w.horses[static_cast<std::size_t>(f)].birth.y + 1));
        }
        // Zero to two further phantom foals dated 2024 close the list.
        for (int i = r.between(0, 2); i > 0; --i) ids.push_back(phantomFoal(2024));
        // Rows are grouped by dam in id order, with each dam's foal order kept.
        auto& rows = byDam[dam.id];
        for (const auto& id : ids) {
            RecordBuilder b(L);
            b.set("dam_id", dam.id).set("foal_id", id);
            rows.push_back(b.bytes());
        }
    }
    std::vector<std::string> records;
    for (auto& [dam, rows] : byDam)
        for (auto& row : rows) records.push_back(row);
    files.push_back(recordFile(package::kDamFoalList, records));
}

void snapshots(const DemoWeek& w, std::vector<OutFile>& files) {
    // Every HN record carries this same creation date.
    const Date created{2019, 1, 1};
    std::map<std::string, std::string> hn;
    auto breeding = [&](const Breeding& b) {
        RecordBuilder rb(breedingHorseLayout());
        rb.set("record_kind", "HN").set("data_kind", "1").num("created_year", created.y).num("created_month", created.m);
        rb.num("created_day", created.d).set("breeding_number", b.id).set("reserved1", "").set("horse_id", "0000000000");
        rb.set("reserved2", " ").set("horse_name", jtext(b.name, 36)).set("horse_name_kana", atext(b.kana, 40));
        rb.set("horse_name_en", atext(b.english, 80)).num("birth_year", b.birthYear).set("sex", b.sire ? "1" : "2");
        rb.set("breed", "1").set("coat", "03");
        // Imported means born in one of the two single-character birthplaces; the import year is
        // then three years after birth, else 0.
        const bool imported = b.birthplace == "米" || b.birthplace == "愛";
        rb.set("import_class", imported ? "1" : "0").num("import_year", imported ? b.birthYear + 3 : 0);
        // parents needs two entries: index 0 goes to sire_id and index 1 to dam_id.
        rb.set("birthplace", jtext(b.birthplace, 20)).set("sire_id", b.parents[0].id).set("dam_id", b.parents[1].id);
        // Sires and dams share the map, so a dam with a sire's id would replace the sire's row.
        hn[b.id] = rb.bytes();
    };
    for (const auto& s : w.sires) breeding(s);
    for (const auto& d : w.dams) breeding(d);
    std::vector<std::string> records;
    for (auto& [id, row] : hn) records.push_back(row);
    files.push_back(recordFile(package::kBreedingSnapshot, records));

    std::map<std::string, std::string> ks;
    for (const Person& j : w.jockeys)
        if (j.inSnapshot) ks[j.code] = CopyJockeyRecordToFile(ParseRecordKS(ksRecord(w, j, '2', Date{2025, 1, 4})));
    records.clear();
    for (auto& [code, row] : ks) records.push_back(row);
    files.push_back(recordFile(package::kJockeySnapshot, records));
}

// The weight tables of one surface: every code the factor procedures can give,
// base speeds near 60 km/h in item 1, small corrections elsewhere and a few
// corrections beyond 20 km/h that the calculation leaves out of its sums.
void factorTables(Surface surface, Rng r, std::vector<OutFile>& files) {
    // The tq::Surface form is needed only for the file names.
    const tq::Surface s = surface == Surface::Turf ? tq::Surface::Turf
                          : surface == Surface::Dirt ? tq::Surface::Dirt
                                                     : tq::Surface::Hurdle;
    const bool hurdle = surface == Surface::Hurdle;
    struct Base {
        double closing, pace, overall;
    };
    // Item 1 base speeds in km/h for closing, pace and overall; hurdle uses one speed for all
    // three.
    const Base base = surface == Surface::Turf ? Base{62.4, 59.9, 60.6} : surface == Surface::Dirt ? Base{57.1, 57.7, 57.4} : Base{53.6, 53.6, 53.6};
    std::string total, codes, counts, closing, pace, overall;
    // Three categories whose weights exceed 20 km/h in size.
    std::map<int, int> large;
    while (large.size() < 3) large[r.between(2, 30)] = 0;
    for (int k = 1; k <= kFactorItems; ++k) {
        std::vector<std::string> domain = factorCodeDomain(k, surface);
        const std::size_t n = domain.size();
        // The total-data file holds, per item, how many codes it has.
        total += ItemLine().integer(static_cast<std::int64_t>(n)).str();
        ItemLine codeLine, countLine, c1, c2, c3;
        auto it = large.find(k);
        // The category is 1-based within the item; item 1 is never chosen, since keys start at 2.
        if (it != large.end()) it->second = r.between(1, static_cast<int>(n));
        for (std::size_t j = 1; j <= n; ++j) {
            codeLine.text(cp932::fitField(domain[j - 1], factorCodeWidth(k)));
            double wc, wp, wo;
            int count;
            if (k == 1) {
                const int year = std::stoi(domain[j - 1]);
                // Item 1 codes are years, each adding 0.04 km/h from 2016, so 2020 gets +0.16.
                const double drift = 0.04 * (year - 2016);
                wc = base.closing + drift + r.normal(0, 0.12);
                wp = base.pace + drift + r.normal(0, 0.12);
                wo = base.overall + drift + r.normal(0, 0.08);
                // About 24000 runs per year, 900 for hurdles, ±20 %.
                count = year >= 2026 ? 0 : static_cast<int>((hurdle ? 900 : 24000) * r.uniform(0.8, 1.2));  // no runs yet in 2026
            } else {
                // A gentle trend along the category order and noise around it.
                const double x = n > 1 ? (static_cast<double>(j) - 1) / (n - 1) - 0.5 : 0.0;
                // The listed items get a six times steeper trend.
                const double trend = (k == 7 || k == 8 || k == 16 || k == 17 || k == 19 || k == 23) ? 1.2 * x : 0.2 * x;
                wc = trend + r.normal(0, 0.35);
                wp = 0.8 * trend + r.normal(0, 0.3);
                wo = 0.3 * wc + 0.7 * wp + r.normal(0, 0.05);
                // 8 % of categories have no runs; the rest get a log-normal count with median
                // about exp(4.8) ≈ 121.
                count = r.chance(0.08) ? 0 : static_cast<int>(std::exp(r.normal(4.8, 1.7)));
                if (it != large.end() && static_cast<std::size_t>(it->second) == j) {
                    // Magnitude 20.5 to 35 km/h of either sign, with only 1 to 3 runs behind it.
                    wc = (r.chance(0.5) ? 1 : -1) * r.uniform(20.5, 35.0);
                    wp = wc * 0.9;
                    wo = wc * 0.95;
                    count = r.between(1, 3);
                }
            }
            // Hurdle tables use the overall weight for all three, and only the overall file is
            // written for them.
            if (hurdle) wc = wp = wo;
            countLine.integer(count);
            // Weights are written as single-precision floats.
            c1.single(static_cast<float>(wc));
            c2.single(static_cast<float>(wp));
            c3.single(static_cast<float>(wo));
        }
        codes += codeLine.str();
        counts += countLine.str();
        closing += c1.str();
        pace += c2.str();
        overall += c3.str();
    }
    files.push_back({factorTableFileName(s, FactorTableFile::TotalData), total});
    files.push_back({factorTableFileName(s, FactorTableFile::ItemCategory), codes});
    files.push_back({factorTableFileName(s, FactorTableFile::ItemCategoryCount), counts});
    files.push_back({factorTableFileName(s, FactorTableFile::OverallWeights), overall});
    if (!hurdle) {
        files.push_back({factorTableFileName(s, FactorTableFile::ClosingWeights), closing});
        files.push_back({factorTableFileName(s, FactorTableFile::PaceWeights), pace});
    }
}

} // namespace

void addPackageFiles(const DemoWeek& w, std::vector<OutFile>& files) {
    // Every master writer below draws from this one sequence in call order.
    Rng r = Rng(w.options.seed).fork("package");
    horseMasters(w, r, files);
    breedingMasters(w, r, files);
    peopleMasters(w, r, files);
    damFoalList(w, r, files);
    snapshots(w, files);
    // Each surface gets its own fork of r, so changing one surface's tables leaves the others'
    // values unchanged.
    factorTables(Surface::Turf, r.fork("turf"), files);
    factorTables(Surface::Dirt, r.fork("dirt"), files);
    factorTables(Surface::Hurdle, r.fork("hurdle"), files);
}

} // namespace tq::demo
