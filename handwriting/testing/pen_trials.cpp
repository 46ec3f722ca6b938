/*
 * Measures how often a recognizer reads composed pen digits correctly. For each trial penTrials()
 * picks samples of one writer, has them placed at random in the next area size, reads the ink and
 * tallies the answer. One engine and one area counter run through all trials, so changing the
 * order of the loops or the number of trials changes the placements of those that follow.
 */
#include "handwriting/testing/pen_trials.h"

#include <map>
#include <stdexcept>

#include "handwriting/testing/pen_digits.h"

namespace horomi::handwriting::testing {

namespace {

// The samples of one writer's digit.
const std::vector<const PenDigit*>& samplesOf(int writer, int digit) {
    // Built once, with pointers into the list that penDigits() keeps for the whole run. The key is
    // unique because a digit stays below 10: writer 12's digit 3 is 123. An entry exists only if
    // it has a sample, so callers may take a remainder by the size of the list they get.
    static const std::map<int, std::vector<const PenDigit*>> byWriter = [] {
        std::map<int, std::vector<const PenDigit*>> all;
        for (const PenDigit& d : penDigits()) {
            all[d.writer * 10 + d.digit].push_back(&d);
        }
        return all;
    }();
    const auto found = byWriter.find(writer * 10 + digit);
    if (found == byWriter.end()) {
        throw std::out_of_range("no pen digit " + std::to_string(digit) + " of writer " +
                                std::to_string(writer));
    }
    return found->second;
}

// Only the value is compared; digitCount and confidence play no part.
bool isPenNumber(const Answer& answer, int number) {
    return answer.reading == Reading::Number && answer.number == number;
}

}  // namespace

std::string readAs(const Answer& answer) {
    switch (answer.reading) {
        case Reading::Number:
            return std::to_string(answer.number);
        case Reading::Unreadable:
            return "?";
        case Reading::Empty:
            break;
    }
    return "nothing";
}

Ink penNumber(int writer, int number, const AnswerPlacement& placement, std::mt19937& random) {
    std::vector<const PenDigit*> digits;
    // A number below 10 is written as one digit, without a leading zero, and so takes one draw
    // from the engine instead of two.
    if (number >= 10) {
        const std::vector<const PenDigit*>& tens = samplesOf(writer, number / 10 % 10);
        digits.push_back(tens[random() % tens.size()]);
    }
    const std::vector<const PenDigit*>& ones = samplesOf(writer, number % 10);
    digits.push_back(ones[random() % ones.size()]);
    return writtenAnswer(digits, placement);
}

PenTrials penTrials(const Recognizer& recognizer, int firstWriter, int endWriter,
                    std::span<const AreaSize> areas, int singles, int pairs, std::uint32_t seed) {
    PenTrials trials;
    std::mt19937 random(seed);
    std::size_t area = 0;
    // Goes round the sizes, so areas must not be empty once there is a trial to run.
    const auto nextArea = [&] { return areas[area++ % areas.size()]; };
    for (int writer = firstWriter; writer < endWriter; ++writer) {
        for (int digit = 0; digit <= 9; ++digit) {
            const std::vector<const PenDigit*>& samples = samplesOf(writer, digit);
            for (int i = 0; i < singles; ++i) {
                const AreaSize size = nextArea();
                const PenDigit* one[] = {samples[static_cast<std::size_t>(i) % samples.size()]};
                const Answer answer = recognizer.read(
                    writtenAnswer(one, randomPlacement(random, size.width, size.height)),
                    kLargestInArea);
                trials.singles.add(isPenNumber(answer, digit));
                if (!isPenNumber(answer, digit)) {
                    trials.misread.push_back(std::to_string(digit) + " as " + readAs(answer));
                }
            }
        }
        for (int number = 10; number <= 20; ++number) {
            const std::vector<const PenDigit*>& tens = samplesOf(writer, number / 10);
            const std::vector<const PenDigit*>& ones = samplesOf(writer, number % 10);
            for (int i = 0; i < pairs; ++i) {
                const AreaSize size = nextArea();
                const auto n = static_cast<std::size_t>(i);
                // The tens' sample changes with each trial and the ones' after each full round of
                // the tens. With two samples of each, four trials give the pairs 0-0, 1-0, 0-1 and
                // 1-1, so every combination is met once.
                const PenDigit* two[] = {tens[n % tens.size()],
                                         ones[n / tens.size() % ones.size()]};
                const AnswerPlacement placement = randomPlacement(random, size.width, size.height);
                const Answer answer =
                    recognizer.read(writtenAnswer(two, placement), kLargestInArea);
                const bool ok = isPenNumber(answer, number);
                trials.pairs.add(ok);
                // The first band whose upper bound lies above the gap takes the trial: 0.25 is not
                // below 0.0 or 0.1 but is below 0.4, so it goes to band 2. The last band takes
                // whatever is left, so the bands' totals add up to that of pairs.
                for (std::size_t band = 0; band + 1 < kGapBands.size(); ++band) {
                    if (placement.gap < kGapBands[band + 1] || band + 2 == kGapBands.size()) {
                        trials.pairsByGap[band].add(ok);
                        break;
                    }
                }
                if (!ok) {
                    trials.misread.push_back(std::to_string(number) + " as " + readAs(answer));
                }
            }
        }
    }
    return trials;
}

}  // namespace horomi::handwriting::testing
