// The ribbon current solver: the numerical core of the galvanic ribbon
// bodies. A ribbon (a sheet of given conductance, horizontal or vertical)
// is divided into at most 4 x 4 rectangular cells; the vertical
// transmitter's primary field drives a galvanic electric field in the host
// at every cell; an integral equation over the cells, for a half-space or
// a two-layer host, gives the cells' currents (one LU factorisation per
// ribbon, a back-substitution per transmitter position), and their
// magnetic field is integrated at the receiver.
//
// The solver's own frame: metres, z down (depths positive), the
// transmitter of a sample at (distance, 0, -height). Free functions on
// plain single-precision arrays passed by address, 1-based, the
// two-dimensional ones column-major (element (i, j) of an array with ld
// rows at a[(i - 1) + (j - 1) ld]).
//
// Cell numbering: strip i = 1..nL runs along strike, row j = 1..nW down
// dip; strip order puts cell (i, j) at (i - 1) nW + j, row order at
// (j - 1) nL + i. Unknown m(c, i, j) = i + nL ((j - 1) + nW (c - 1)) for
// the current along strike (c = 1) and across it (c = 2, horizontal
// ribbons only).
#pragma once

namespace kst::ribbon {

inline constexpr int kCells = 16;      // cell capacity
inline constexpr int kUnknowns = 32;
inline constexpr int kMaxSide = 4;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kDegree = 57.29578f;   // degrees per radian
inline constexpr float k4Pi = 12.566371f;
inline constexpr float kSource = 3.0f;
inline constexpr float kMu0 = 1.256637e-06f;
inline constexpr float k2Pi = 6.2831855f;

// Orientation and host codes of the ribbon bodies.
inline constexpr int kHorizontal = 0;
inline constexpr int kVertical = 1;
inline constexpr int kHalfSpace = 1;
inline constexpr int kTwoLayer = 2;

inline float& At(float* a, int ld, int i, int j) { return a[(i - 1) + (j - 1) * ld]; }
inline float At(const float* a, int ld, int i, int j) { return a[(i - 1) + (j - 1) * ld]; }
inline int Unknown(int c, int i, int j, int nL, int nW) { return i + nL * ((j - 1) + nW * (c - 1)); }

// Cell centres (kCells x 3, strip order), cell length and width, strip top
// centres (kMaxSide x 3) of a ribbon whose top edge's middle is at
// (x, y, z); nL and nW are clamped to 1..kMaxSide. A co-ordinate below
// 0.01 in magnitude is set to 0.
void RibbonCells(float x, float y, float z, float length, float width, int& nL, int& nW, int orientation,
                 float strike, float* centres, float& cellLength, float& cellWidth, float* stripTops);
void RibbonCellsByRow(int nL, int nW, const float* centres, float* byRow);
// Offsets centre - point (kCells x 3).
void CellOffsets(const float* point, int nCells, const float* centres, float* offsets);
// The galvanic source of each cell (strip order) from its offset from the
// transmitter: E1 along strike, E2 across (0 for a vertical ribbon).
void GalvanicSource(int nCells, const float* offsets, float strike, int orientation, float* E1, float* E2);

// The corner sums Q1..Q9 of an observation point (x, y) and a source
// rectangle x1..x2 by y1..y2; c is the offset of Q7..Q9.
float RibbonQ(int which, float x, float y, float x1, float x2, float y1, float y2, float c);

// The matrix co-ordinates: strip co-ordinates u (nL), row co-ordinates v
// (nW) and the ribbon's depth d0, from the centres in row order.
void MatrixCoordinates(int nL, int nW, const float* byRow, int orientation, float strike, float* u, float* v,
                       float& d0);
// The 32 x 32 matrix of a half-space host of conductivity sigma1.
void RibbonMatrix(const float* u, const float* v, float cellLength, float cellWidth, int nL, int nW,
                  int orientation, float sigma1, float conductance, float d0, float* a);
// The 32 x 32 matrix of an overburden of thickness h and conductivity
// sigma1 over a basement of conductivity sigma2. caseTwoPairs: the number
// of image pairs of the case where the observation lies in the overburden
// and the source in the basement (7: v + 2mh, m = 0..6).
void RibbonMatrix2L(const float* u, const float* v, float cellLength, float cellWidth, int nL, int nW,
                    int orientation, float sigma1, float sigma2, float h, float conductance, float d0, float* a,
                    int caseTwoPairs = 7);

// Crout decomposition with partial pivoting and implicit row scaling of
// the n x n matrix a in place; pivot record indx (n), parity d. False when
// a row is all zero (the factors are then not usable).
bool LuDecompose(float* a, int n, int* indx, float& d);
void LuBackSubstitute(const float* a, int n, const int* indx, float* b);

// All the arrays of one ribbon and its currents, and the settings that
// the matrix depends on.
struct RibbonSolve {
    int nL = 4, nW = 4;
    int orientation = kHorizontal;
    int host = kHalfSpace;
    float strike = 90.0f;
    float sigma1 = 0.1f, sigma2 = 0.1f, h = 0.0f, conductance = 1.0f;
    float cellLength = 0.0f, cellWidth = 0.0f, d0 = 0.0f;
    float centres[kCells * 3] = {};
    float byRow[kCells * 3] = {};
    float stripTops[kMaxSide * 3] = {};
    float offsets[kCells * 3] = {};
    float E1[kCells] = {}, E2[kCells] = {};
    float u[kMaxSide] = {}, v[kMaxSide] = {};
    float matrix[kUnknowns * kUnknowns] = {};
    int indx[kUnknowns] = {};
    float rhs[kUnknowns] = {};
    float J1[kCells] = {}, J2[kCells] = {};
    int factorised = 0;
    bool singular = false;
};

// Places the cells of a ribbon whose top edge's middle is at (x, y, z) and
// forgets any factorisation.
void PlaceRibbon(RibbonSolve& s, float x, float y, float z, float length, float width);
// The currents of the source of a transmitter at the point; builds and
// factorises the matrix on the first call after PlaceRibbon. False when the
// matrix has an entry that is not finite.
bool SolveRibbonCurrents(RibbonSolve& s, const float* transmitter);
// The field (Fx, Fy, Fz) of the currents at the receiver point.
void RibbonField(const RibbonSolve& s, const float* receiver, float* field);

} // namespace kst::ribbon
