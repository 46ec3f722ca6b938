#include "problems/problem_families.h"

namespace horomi {
namespace {

// "2+2+2": three addends of at least 1 with a sum of at most 10.
void runTwoPlusTwoPlusTwo(ProblemList& list) {
    for (std::int32_t num1 = 1; num1 <= 8; ++num1)
        for (std::int32_t num2 = 1; num2 <= 9 - num1; ++num2)
            for (std::int32_t num3 = 1; num3 <= 10 - num1 - num2; ++num3)
                list.appendProblem(num1, CodePlus, num2, CodePlus, num3);
}

// "9+1+2" and "9+1-2": the first two make ten.
void runMakeTen(ProblemList& list, std::int32_t op2) {
    for (std::int32_t num1 = 1; num1 <= 9; ++num1)
        for (std::int32_t num3 = 1; num3 <= 9; ++num3)
            list.appendProblem(num1, CodePlus, 10 - num1, op2, num3);
}
void runNinePlusOnePlusTwo(ProblemList& list) { runMakeTen(list, CodePlus); }
void runNinePlusOneMinusTwo(ProblemList& list) { runMakeTen(list, CodeMinus); }

// "9-2-2": two subtrahends that together take at most num1.
void runNineMinusTwoMinusTwo(ProblemList& list) {
    for (std::int32_t num1 = 2; num1 <= 9; ++num1)
        for (std::int32_t num2 = 1; num2 <= num1 - 1; ++num2)
            for (std::int32_t num3 = 1; num3 <= num1 - num2; ++num3)
                list.appendProblem(num1, CodeMinus, num2, CodeMinus, num3);
}

// "10-2-2": the same from ten.
void runTenMinusTwoMinusTwo(ProblemList& list) {
    for (std::int32_t num2 = 1; num2 <= 9; ++num2)
        for (std::int32_t num3 = 1; num3 <= 10 - num2; ++num3)
            list.appendProblem(10, CodeMinus, num2, CodeMinus, num3);
}

// "12-2-2" and "12-2+2": the first step lands on ten.
void runDownToTen(ProblemList& list, std::int32_t op2) {
    for (std::int32_t num1 = 11; num1 <= 19; ++num1)
        for (std::int32_t num3 = 1; num3 <= 9; ++num3)
            list.appendProblem(num1, CodeMinus, num1 - 10, op2, num3);
}
void runTwelveMinusTwoMinusTwo(ProblemList& list) { runDownToTen(list, CodeMinus); }
void runTwelveMinusTwoPlusTwo(ProblemList& list) { runDownToTen(list, CodePlus); }

// "9-3+2": subtract below num1, then add back up to at most ten.
void runNineMinusThreePlusTwo(ProblemList& list) {
    for (std::int32_t num1 = 2; num1 <= 9; ++num1)
        for (std::int32_t num2 = 1; num2 <= num1 - 1; ++num2)
            for (std::int32_t num3 = 1; num3 <= 10 - num1 + num2; ++num3)
                list.appendProblem(num1, CodeMinus, num2, CodePlus, num3);
}

// "3+3-2": add up to at most nine, then subtract less than the sum.
void runThreePlusThreeMinusTwo(ProblemList& list) {
    for (std::int32_t num1 = 1; num1 <= 8; ++num1)
        for (std::int32_t num2 = 1; num2 <= 9 - num1; ++num2)
            for (std::int32_t num3 = 1; num3 <= num1 + num2 - 1; ++num3)
                list.appendProblem(num1, CodePlus, num2, CodeMinus, num3);
}

// "10-3+2": from ten, take num2 and add back at most num2.
void runTenMinusThreePlusTwo(ProblemList& list) {
    for (std::int32_t num2 = 1; num2 <= 9; ++num2)
        for (std::int32_t num3 = 1; num3 <= num2; ++num3)
            list.appendProblem(10, CodeMinus, num2, CodePlus, num3);
}

}  // namespace

const std::array<ProblemFamily, kFamilyCount> kProblemFamilies{{
    {"2+2+2", CodePlus, CodePlus, 120, runTwoPlusTwoPlusTwo},
    {"9+1+2", CodePlus, CodePlus, 81, runNinePlusOnePlusTwo},
    {"9-2-2", CodeMinus, CodeMinus, 120, runNineMinusTwoMinusTwo},
    {"10-2-2", CodeMinus, CodeMinus, 45, runTenMinusTwoMinusTwo},
    {"12-2-2", CodeMinus, CodeMinus, 81, runTwelveMinusTwoMinusTwo},
    {"9-3+2", CodeMinus, CodePlus, 240, runNineMinusThreePlusTwo},
    {"3+3-2", CodePlus, CodeMinus, 204, runThreePlusThreeMinusTwo},
    {"9+1-2", CodePlus, CodeMinus, 81, runNinePlusOneMinusTwo},
    {"10-3+2", CodeMinus, CodePlus, 45, runTenMinusThreePlusTwo},
    {"12-2+2", CodeMinus, CodePlus, 81, runTwelveMinusTwoPlusTwo},
}};

}  // namespace horomi
