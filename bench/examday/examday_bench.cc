// Exam day: what an autosave of a block with 200 answered items costs the main loop (the
// answer, the device copy's encoding and the body of the save request, all synchronous),
// and reading such a copy back when a block opens.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_repository.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

ExamAnswers answers200() {
  ExamAnswers a;
  for (int i = 0; i < 200; ++i)
    a["LESEN_" + std::to_string(i % 5 + 1)]["item-" + std::to_string(i)] = "choice-" + std::to_string(i % 7);
  return a;
}

// One change: the copy's text and the save request's body, as setAnswer and flush build them.
void BM_AutosaveStall200(benchmark::State& state) {
  auto a = answers200();
  for (auto _ : state) {
    a["LESEN_1"]["item-0"] = "choice-x";
    benchmark::DoNotOptimize(ExamAnswersLocalStorage::encode(a));
    benchmark::DoNotOptimize(ExamDayRepository::answersBody(a).dump());
  }
}
BENCHMARK(BM_AutosaveStall200)->Unit(benchmark::kMicrosecond);

void BM_DecodeCopy200(benchmark::State& state) {
  const auto text = ExamAnswersLocalStorage::encode(answers200());
  for (auto _ : state) benchmark::DoNotOptimize(ExamAnswersLocalStorage::decode(text));
}
BENCHMARK(BM_DecodeCopy200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
