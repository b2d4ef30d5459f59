// xPLSTauFitter: the tau fitter that solves the system in the least-squares
// sense with every variable kept non-negative, by an active-set method on a
// Householder factorisation that is updated one column at a time (a column
// entering the set is transformed and appended; a column leaving it makes
// only the later columns be refactored). It fits the data and the negated
// data and keeps the solution with the smaller mean absolute residual;
// NegatedSolutionKept tells which one it kept, so the caller can give the
// amplitudes of a negative decay their sign.
//
// The step of the inner loop moves towards the trial solution only as far
// as the first active variable whose trial value is not positive reaches 0
// (alpha = min x / (x - z) over those variables), as in Lawson and Hanson.
#pragma once

#include "deconvolution/engine/xTauFitter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class xPLSTauFitter : public xTauFitter {
public:
    xPLSTauFitter();
    void SetBasis(const FloatMatrix& basis, const FloatArray& weights) override;
    // The base right-hand side with the subtracted primary field added back.
    void SetData(const FloatArray& data) override;
    int Fit(FloatArray& amplitudes) override;

    // 0 converged, 1 an addition failed, 2 a removal failed, 3 iteration
    // limit reached.
    int SolveNonNegative();
    bool AddToActiveSet(int d);
    bool RemoveFromActiveSet(int d);

    bool NegatedSolutionKept() const { return negatedKept_; }
    int GetActiveCount() const { return activeCount_; }
    // Return codes of the two solves of the last Fit.
    int GetLastCodes(int which) const { return codes_[which & 1]; }
    // Shorter ways (on, the default): the Gram column of an entering
    // variable is made within the first sum over all rows of its entry, the
    // solve of the negated data takes A^T b of the first negated, the sums
    // of the Householder steps make their products four at a time, the fit
    // error passes over the taus of amplitude 0, and the variables that
    // leave the set are looked for among the active ones only. Off: each is
    // made on its own, one element at a time, the error by GetError. The
    // amplitudes and errors are the same either way.
    void SetShortWays(bool on);
    // The kept solution of the last Fit in double, before its rounding to
    // the amplitudes (1..variable count).
    double GetSolution(int j) const { return x_[static_cast<std::size_t>(j)]; }
    // The fit errors of the two solves of the last Fit (data, negated).
    float GetLastError(int which) const { return errors_[which & 1]; }
    // The number of factor columns kept for the design at most (0: as many
    // as fit in about 1 MB, the default), and the number kept now.
    void SetKeptColumnCapacity(std::size_t columns);
    std::size_t GetKeptColumnCount() const { return nodes_.empty() ? 0 : nodes_.size() - 1; }

private:
    void Size();
    // Column c of the factors: its own storage in q_, or a kept node's
    // column (read only) when it was taken from the kept factors.
    double& Q(int r, int c) { return column_[static_cast<std::size_t>(c)][r]; }
    double* OwnColumn(int c) {
        double* own = &q_[static_cast<std::size_t>(c) * (static_cast<std::size_t>(M_) + 1)];
        column_[static_cast<std::size_t>(c)] = own;
        return own;
    }
    void ApplyTransformation(int pos, int var, int column);   // to a column of Q
    void ApplyTransformationToB(int pos, int var);
    // The transformation of var at pos applied to the columns of the active
    // variables list_[firstList..lastList] and, withB, to b; each gets the
    // same numbers ApplyTransformation (ApplyTransformationToB) gives it.
    void ApplyTransformationToMany(int pos, int var, int firstList, int lastList, bool withB);
    bool Triangularise(int pos, int var);
    bool Triangularise(int pos, int var, double squares);   // the sum of squares made
    void BackSubstitute();

    int M_ = 0;   // equations
    int n_ = 0;   // variables
    int activeCount_ = 0;
    std::vector<int> position_, list_, removal_;
    std::vector<double> diagonal_, z_, x_, b0_, b_, residual_, gradient_, q_, kept_;
    // A^T A of the design and A^T b0 of the solve: the gradient A^T (b0 -
    // A x) costs the active columns only. The columns of active variables
    // are made as they are needed, again when the design changes.
    std::vector<double> gram_, atb_, gramColumn_;
    bool atbNegated_ = false;   // set by Fit for its second solve
    void MakeAtb();
    std::vector<char> gramReady_;   // per variable: its column of gram_ is made
    std::vector<double*> column_;
    std::vector<double*> targets_;   // of ApplyTransformationToMany
    // The rows and scales handed to the row loops, and the loops for this
    // machine.
    std::vector<const float*> rowPointers_;
    std::vector<const double*> gramRows_;
    std::vector<double> rowScales_;
    void (*addFloatRows_)(double*, const float* const*, const double*, int, int) = nullptr;
    void (*subDoubleRows_)(double*, const double*, const double* const*, const double*, int, int) = nullptr;
    double (*stepAndGram_)(const double*, const double*, int, const float*, int, int, double*) = nullptr;
    double (*dotInOrder_)(const double*, const double*, int) = nullptr;
    void (*subScaled_)(double*, const double*, double, int) = nullptr;
    bool shortWays_ = true;
    void MakeGramColumn(int l);
    // GetError of the amplitudes just stored, passing over the taus whose
    // amplitude is 0 (tauFinite_: the tau's weighted row is finite).
    float FitError();
    void MarkFiniteTaus();
    std::vector<char> tauFinite_;
    std::uint64_t tauFiniteVersion_ = ~std::uint64_t(0);
    std::vector<double> errorSums_;
    void StoreGramColumn(int l);
    std::uint64_t gramVersion_ = ~std::uint64_t(0);
    // Per row of the design: 0 not yet known, 1 finite, -1 holds an
    // infinity or NaN; cleared when the design changes.
    std::vector<signed char> rowFinite_;
    bool RowFinite(int i);

    // The factors kept for the design: a tree whose node at depth p holds
    // the column of the p-th active variable as the factorisation leaves it
    // after the variables on the path from the root entered in that order
    // (or that it could not enter). path_[p] is the node of position p, -1
    // when it is not kept; bSteps_ row p is b after the transformation of
    // position p. Kept only while the state is one the additions in order
    // would give: a failed removal ends that for the rest of the solve.
    //
    // A full tree keeps its nodes and stops growing; once it has turned
    // away as many columns as it holds, the nodes not taken since the last
    // review are dropped and the others moved to the front of the storage
    // (a column moved is the same column), and it grows again: what many
    // records share stays. A child taken moves to the front of its
    // parent's list.
    struct Node {
        int var;
        int child;     // first child, -1 none
        int sibling;   // next sibling, -1 none
        std::uint8_t failed;   // the column could not enter after its path
        std::uint8_t taken;    // taken since the last review
        double diagonal;
        std::uint64_t children;   // bit v: a child of variable v (v < 64)
    };
    std::vector<Node> nodes_;
    std::vector<double> nodeColumns_;   // M + 1 per node
    std::vector<int> nodeIndex_;        // of the review: per node, its parent, then its new index
    std::vector<int> path_;
    std::vector<double> bSteps_;
    // Rows 0..bKept_ of bSteps_ hold b after the present transformations of
    // those positions; bFollows_: b has had every active transformation (a
    // failed removal leaves it with those before the failure only).
    int bKept_ = 0;
    bool bFollows_ = true;
    std::size_t nodeCapacity_ = 0;
    std::size_t capacityAsked_ = 0;
    std::size_t turnedAway_ = 0;   // columns not kept since the tree was full
    std::uint64_t cacheVersion_ = ~std::uint64_t(0);
    float cacheTolerance_ = 0.0f;
    bool cacheOn_ = false;
    bool keepFactors_ = false;   // set by Fit for its two solves
    std::uint64_t fitDesignVersion_ = ~std::uint64_t(0);
    int FindNode(int parent, int var);
    int KeepNode(int parent, int var, bool failed);
    void TakeNode(int node, int var);
    void ReviewNodes();
    void KeepB(int pos);
    bool negatedKept_ = false;
    int codes_[2] = {0, 0};
    float errors_[2] = {0.0f, 0.0f};
};
