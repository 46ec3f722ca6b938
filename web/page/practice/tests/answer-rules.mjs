// The answers' rules the page's tests run with, in place of the core's
// (which the site data hands the page): small, so that the limits are
// reached in a few strokes.
import { useAnswerRules } from '../answers.js';

export const kTestRules = { maxStrokes: 12, maxPoints: 400, largestAnswer: 99 };
useAnswerRules(kTestRules);
