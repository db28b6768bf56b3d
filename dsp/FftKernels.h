// The large transforms' inner work: a transform of N = rows x columns points done as `rows`-point
// transforms down the columns, a twiddle per point, then `columns`-point transforms along the
// rows (written transposed, so the result comes out in natural order). These short transforms
// run several at once, one column or row in each lane of a vector of doubles, in small work
// buffers that stay in the cache; the real transforms' split and the correlation's spectrum
// product run in the same lanes. The kernels come in two builds of the same code, chosen at run
// time: four lanes for processors with AVX2, two in the portable build. Each lane does the same
// operations in the same order in both, so they give identical results.
#pragma once
#include <cstddef>
#include <vector>

namespace dsp::fft_kernels {

// Eight doubles, aligned to a cache line: the storage of the twiddles and work buffers.
struct alignas(64) Block {
  double v[8];
};

// Columns (or rows) that a pass reads and writes together: four cache lines of a row.
constexpr std::size_t kSweepColumns = 16;

// Self-sorting stages of radix 8, 5, 4, 3 and 2 for one length.
struct Stages {
  std::size_t length = 0;
  std::vector<unsigned> radices;
  // Stage by stage, for p = 0 .. n/r - 1 and k = 1 .. r - 1: exp(-2*pi*i*p*k/n) as (re, im), n
  // the length the stage splits and r its radix.
  std::vector<double> twiddles;

  // False when the length has a prime factor above 5 or the table cannot be allocated.
  bool Prepare(std::size_t n);
};

// A transform of rows * columns points laid out as a rows x columns matrix (point n at row
// n / columns, column n % columns), for kernels of `lanes` lanes.
struct Grid {
  std::size_t rows = 0, columns = 0, lanes = 0;
  Stages columnStages;  // transforms of `rows` points
  Stages rowStages;     // transforms of `columns` points
  // exp(-2*pi*i*row*column/N) in the order the column pass uses them: per group of `lanes`
  // columns, per row, the lanes' real parts then their imaginary parts.
  std::vector<Block> twiddles;
  // kSweepColumns / lanes + 1 buffers of BufferLength() elements of `lanes` complex values;
  // the kernels write them, so one Grid serves one thread at a time.
  mutable std::vector<Block> buffer;

  std::size_t BufferLength() const { return rows > columns ? rows : columns; }

  // Splits n into two factors near its square root, preferring multiples of four. False when n
  // is too small to split, has a prime factor above 5, or the tables cannot be allocated.
  bool Prepare(std::size_t n, std::size_t laneCount);
};

// Blocks of `lanes` values k (from 1 up) that the real transforms' split takes together with
// their partners m - k, disjoint from them; the k after them are left to the caller.
inline std::size_t SplitBlocks(std::size_t m, std::size_t lanes) {
  return m >= 2 * lanes + 1 ? (m - 2 * lanes - 1) / (2 * lanes) + 1 : 0;
}

// W^k = exp(-2*pi*i*k/(2m)) for the k of those blocks, in the order the kernels take them: per
// block, the lanes' real parts then their imaginary parts.
std::vector<Block> SplitTable(std::size_t m, std::size_t lanes);

// One build of the kernels. src, work, dst, z, a and b hold interleaved complex values (re, im).
// Forward uses exp(-2*pi*i*...), inverse its conjugate and no division.
struct Kernels {
  std::size_t lanes;  // 4 (AVX2) or 2 (portable)
  // work[n] = twiddle * (transform down column n % columns)[n / columns], from src, of which
  // the first `valid` doubles are read and the rest taken as zeros; src may be work.
  void (*columns)(const Grid& grid, bool inverse, const double* src, std::size_t valid, double* work);
  // dst[k] = scale * the row transforms of work, transposed: dst must not be work.
  void (*rows)(const Grid& grid, bool inverse, const double* work, double* dst, double scale);
  // The split of a real transform of 2m points at the k of SplitBlocks(m, lanes) and their
  // partners m - k, in place on z (interleaved complex): from the half-length transform Z to
  // the spectrum X, and back (see RealFft).
  void (*realForwardSplit)(double* z, const Block* table, std::size_t m);
  void (*realInverseSplit)(double* z, const Block* table, std::size_t m);
  // a[k] *= conj(b[k]) for the first count / lanes * lanes of count values.
  void (*multiplyConjugate)(double* a, const double* b, std::size_t count);
};

// The kernels for this processor (AVX2 when it has it), or the portable ones.
const Kernels& FastestKernels();
const Kernels& PortableKernels();

}  // namespace dsp::fft_kernels
