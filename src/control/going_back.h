// Solving the goal with a way back to the previous question, which leaves the solver's
// order untouched: the back key starts the consultation again from its beginning, with the
// answers given so far but the last replayed without drawing, so that every screen after
// it is the one a fresh consultation with those answers shows.
#pragma once

// Solve(GoalName, 0) on the question screens; the previous question comes back with its
// answer lit. At the first question the back key does nothing.
void SolveGoalWithWayBack();
