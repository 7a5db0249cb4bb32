// The graphics processor of the host console: a deterministic software
// rasteriser for the state the sprite engine sets (see ogc/gx.h for what is
// supported). Vertices are transformed in double precision, snapped to 1/256
// pixel and drawn as triangles with a top-left fill rule and pixel centres at
// +0.5; texture coordinates are affine. An upright quad (every unrotated sprite)
// is drawn as the one rectangle its two triangles cover, one span a row. Depends
// on the texture cache and span kernels (gx_internal.h) and on host/video.h for
// the drawing buffer view.
//
// Depth: quads of constant depth whose test is decided by the bounds of the
// depth buffer (the engine's case: everything at depth 0 with LEQUAL) are drawn
// without touching the depth buffer; their depth writes are remembered and
// applied, in order, only when a later triangle needs the real depth values.
//
// Frames that repeat: what the span kernels draw into a row is not drawn at once
// but logged, and drawn when the row's pixels are needed (the display copy, a
// look at the buffer, a drawing that cannot be logged). A row whose log is the
// very one that made its pixels last time (a still menu, the rows a moving
// picture does not reach) keeps them as they are; a row whose logs come back
// (a picture looping through its frames) takes the pixels kept from the last
// time; and the display copy leaves a framebuffer's line alone when it already
// holds those pixels. Limit: only the display copy writes the framebuffers it
// copies into (as the engine does); SYS_AllocateFramebuffer forgets what a new
// one holds.
#include "ogc/gx.h"

#include "console/gx/gx_internal.h"
#include "host/backend.h"
#include "host/video.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host::gx {
namespace {

constexpr int kWidth = host::kScreenWidth;
constexpr int kHeight = host::kScreenHeight;
constexpr uint32_t kMaxDepth = 0x00FFFFFF;
// Snapped coordinates are limited to this many pixels from the origin, so that
// the edge functions stay within 64-bit integers.
constexpr double kCoordLimit = 1 << 21;
// Depth writes remembered at most before they are applied.
constexpr std::size_t kMaxPendingDepthWrites = 8192;
// Texture coordinates beyond this many texels take the per-pixel path.
constexpr double kTexLimit = 16384.0;

struct Vertex {
  float x = 0.0f, y = 0.0f;
  uint32_t colour = 0xFFFFFFFF;
  float s = 0.0f, t = 0.0f;
};

// A vertex ready to rasterise: snapped screen position and its attributes.
struct ScreenVertex {
  int64_t x = 0, y = 0; // 1/256 pixel
  double depth = 0.0;   // 0 .. kMaxDepth
  uint32_t colour = 0;
  double s = 0.0, t = 0.0;
};

struct Edge {
  int64_t a = 0, b = 0, c = 0; // E(x, y) = a x + b y + c in 1/256 pixel units
  int64_t bias = 0;            // a centre with E >= bias is inside
};

// f(x, y) = base + dx * (x - x0) + dy * (y - y0) in pixels.
struct Plane {
  double base = 0.0, dx = 0.0, dy = 0.0;
  double x0 = 0.0, y0 = 0.0;
  double At(double x, double y) const { return base + dx * (x - x0) + dy * (y - y0); }
};

struct Triangle {
  ScreenVertex v[3];
  Edge edge[3];
  int rowFirst = 0, rowLast = -1; // inclusive pixel rows
};

struct DepthWrite {
  Triangle triangle;
  uint32_t depth = 0;
};

// One drawing into a row, as logged: what it draws is all in it (with the
// texture's or the kept rectangle's identity), so that two equal logs from the
// same start draw the same pixels.
struct DrawOp {
  enum class Kind : uint8_t { Clear, Kept, Span, SolidCopy };
  uint64_t identity = 0;        // Span: the texture's generation; Kept, SolidCopy: the rectangle's recording
  Span span;                    // Span: the span without its pixels; SolidCopy: its count
  const void* source = nullptr; // Span: the Texture; Kept, SolidCopy: the SolidRect
  uint32_t clearColour = 0;     // Clear
  int first = 0;                // Span, SolidCopy: the first column
  uint32_t offset = 0;          // SolidCopy: where the row lies in the rectangle's pixels
  Kind kind = Kind::Clear;
  uint8_t unused[3] = {};
};
// Equal drawings have equal bytes, so that whole logs compare as bytes (a row's
// log is compared with the one that made its pixels at every display copy).
static_assert(std::has_unique_object_representations_v<DrawOp>, "a drawing's bytes must tell it apart");

bool SameLogs(const std::vector<DrawOp>& a, const std::vector<DrawOp>& b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size() * sizeof(DrawOp));
}

// Drawings into a row beyond this many since its clear are drawn at once, unlogged.
constexpr std::size_t kMaxLoggedOps = 256;

// The pixels a row's log made, kept for a row whose logs come back (a picture
// looping through its frames over a still background).
struct RowResult {
  std::vector<DrawOp> log;
  uint64_t hash = 0;
  std::vector<uint32_t> pixels;
  uint64_t contentSerial = 0;
  uint64_t lastUse = 0;
};
// Logs remembered a row (by hash) to tell one that comes back, and results kept a
// row and in all (about 6 MB of pixels).
constexpr std::size_t kRecentLogs = 32;
constexpr std::size_t kRowResults = 24;
constexpr std::size_t kMaxRowResults = 2400;

struct RowState {
  std::vector<DrawOp> log;     // every drawing into the row since its clear (when isLogged)
  std::vector<DrawOp> shown;   // the log whose drawing the row's pixels hold (when isShownValid)
  std::size_t pendingFrom = 0; // log[pendingFrom ..] are not drawn into the pixels yet
  bool isLogged = false;       // false: drawn into directly since the clear, the log tells nothing
  bool isShownValid = false;
  uint64_t contentSerial = 0; // new whenever the row's pixels are written
  uint64_t recentLogs[kRecentLogs] = {};
  std::size_t recentNext = 0;
  std::vector<RowResult> results;
};

// What a framebuffer's lines hold: the content serials of the rows last copied there.
struct DisplayTarget {
  const void* dest = nullptr;
  std::vector<uint64_t> serials;
  uint64_t lastUse = 0;
};
constexpr int kDisplayTargets = 4;

struct State {
  bool isInitialised = false;
  std::vector<uint32_t> colour; // drawing buffer
  // Rows cleared by the last display copy but not yet filled: they hold
  // staleColour. Filled when first drawn into (not at all when the first span
  // replaces the whole row) or when the buffer is looked at.
  std::vector<uint8_t> isRowStale;
  bool isAnyRowStale = false;
  uint32_t staleColour = 0;
  // Rows that hold, in place of their pixels, those of a kept frame-wide solid
  // rectangle drawn again (the slot in solidRects, -1 for none): copied in when
  // first drawn into (not at all when something replaces the whole row) or when
  // the buffer is looked at, and straight from the slot by the display copy.
  std::vector<int8_t> rowKept;
  bool isAnyRowKept = false;
  std::vector<RowState> rows;
  DisplayTarget displayTargets[kDisplayTargets];
  uint64_t displayCopies = 0;
  std::size_t rowResults = 0; // kept in all rows
  uint64_t rowResultUses = 0;
  std::vector<uint32_t> depth; // materialised depth buffer
  bool isDepthTouched = false; // depth holds values written since the last clear
  uint32_t depthFilledWith = kMaxDepth;
  uint32_t depthMin = kMaxDepth, depthMax = kMaxDepth;
  std::vector<DepthWrite> pendingDepth;

  uint32_t clearColour = 0;
  uint32_t clearDepth = kMaxDepth;

  double vpX = 0, vpY = 0, vpW = kWidth, vpH = kHeight, vpNear = 0, vpFar = 1;
  int scissorX = 0, scissorY = 0, scissorW = kWidth, scissorH = kHeight;
  int scissorOffsetX = 0, scissorOffsetY = 0;

  float posMtx[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  float projMtx[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool isOrthographic = true;

  uint8_t tevMode = GX_MODULATE;
  uint32_t texMap = GX_TEXMAP0;
  uint32_t numTexGens = 1;

  uint8_t blendType = GX_BM_BLEND;
  uint8_t blendSrc = GX_BL_SRCALPHA;
  uint8_t blendDst = GX_BL_INVSRCALPHA;
  bool isAlphaUpdating = true;
  bool isColourUpdating = true;

  bool isDepthTesting = true;
  uint8_t depthFunc = GX_LEQUAL;
  bool isDepthUpdating = true;

  GXTexObj boundTexture{};
  bool isTextureBound = false;

  uint8_t primitive = 0;
  bool isInPrimitive = false;
  std::vector<Vertex> vertices;
};

// A solid rectangle's pixels depend on nothing but its texture and where it
// lies, not on the frame under it: one drawn again unchanged (a still
// background, frame after frame) is copied from the last time instead of being
// filtered pixel by pixel again.
struct SolidRect {
  bool isValid = false;
  uint64_t recording = 0;    // new for every recording: equal means the same pixels
  const void* tex = nullptr; // compared only, with its generation
  uint64_t generation = 0;
  bool isBilinear = false;
  int64_t x[3] = {}, y[3] = {};
  double s[3] = {}, t[3] = {};
  int rowFirst = 0, rowLast = -1, colFirst = 0, colLast = -1;
  std::vector<uint32_t> pixels; // the rectangle's rows, one after another
};
constexpr int kSolidRects = 2;
SolidRect solidRects[kSolidRects];
int solidRectNext = 0;
// Content serials and recordings are never reused, not even across GX_Init.
uint64_t serialCounter = 0;

State gx;

uint32_t ToPixel(GXColor c) {
  return Pack(c.r, c.g, c.b, c.a);
}

// floor(a / b) for b != 0 and |a / b| below 2^50: a double quotient (off by at
// most one) corrected with exact integer products; far cheaper than a 64-bit
// division on every row.
int64_t FastFloorDiv(int64_t a, int64_t b) {
  auto q = static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
  // Now q * b must not exceed a (for b > 0) and (q + 1) * b must exceed it.
  if (b < 0) {
    a = -a;
    b = -b;
  }
  while (q * b > a) {
    --q;
  }
  while ((q + 1) * b <= a) {
    ++q;
  }
  return q;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
  return -FloorDiv(-a, b);
}

// Screen-space vertex from a vertex in drawing coordinates; false if the
// position is not a finite number.
bool ToScreen(const Vertex& in, ScreenVertex& out) {
  double eye[3] = {};
  for (int row = 0; row < 3; ++row) {
    eye[row] = double{gx.posMtx[row][0]} * in.x + double{gx.posMtx[row][1]} * in.y + double{gx.posMtx[row][3]};
  }
  double clip[4] = {};
  for (int row = 0; row < 4; ++row) {
    clip[row] = double{gx.projMtx[row][0]} * eye[0] + double{gx.projMtx[row][1]} * eye[1] +
                double{gx.projMtx[row][2]} * eye[2] + double{gx.projMtx[row][3]};
  }
  double w = gx.isOrthographic ? 1.0 : -eye[2];
  if (w == 0.0) {
    return false;
  }
  const double ndcX = clip[0] / w;
  const double ndcY = clip[1] / w;
  const double ndcZ = clip[2] / w;
  const double sx = gx.vpX + (ndcX + 1.0) * gx.vpW * 0.5;
  const double sy = gx.vpY + (1.0 - ndcY) * gx.vpH * 0.5;
  if (!std::isfinite(sx) || !std::isfinite(sy)) {
    return false;
  }
  out.x = std::llround(std::clamp(sx, -kCoordLimit, kCoordLimit) * 256.0);
  out.y = std::llround(std::clamp(sy, -kCoordLimit, kCoordLimit) * 256.0);
  // Clip depth runs from -1 (near) to 0 (far) in this processor's convention.
  const double depth01 = gx.vpNear + (ndcZ + 1.0) * (gx.vpFar - gx.vpNear);
  out.depth = std::isfinite(depth01) ? std::clamp(depth01, 0.0, 1.0) * kMaxDepth : kMaxDepth;
  out.colour = in.colour;
  out.s = in.s;
  out.t = in.t;
  return true;
}

Edge MakeEdge(const ScreenVertex& from, const ScreenVertex& to) {
  Edge e;
  e.a = from.y - to.y;
  e.b = to.x - from.x;
  e.c = -(e.a * from.x + e.b * from.y);
  // Top-left rule: with this winding a left edge runs upwards and a top edge
  // runs to the right along a row; pixel centres on other edges stay outside.
  const bool isTopLeft = e.a > 0 || (e.a == 0 && e.b > 0);
  e.bias = isTopLeft ? 0 : 1;
  return e;
}

// The drawable pixel box: the scissor within the drawing buffer (inclusive).
int ScissorLeft() {
  return std::max(gx.scissorX - gx.scissorOffsetX, 0);
}
int ScissorRight() {
  return std::min(gx.scissorX - gx.scissorOffsetX + gx.scissorW, kWidth) - 1;
}
int ScissorTop() {
  return std::max(gx.scissorY - gx.scissorOffsetY, 0);
}
int ScissorBottom() {
  return std::min(gx.scissorY - gx.scissorOffsetY + gx.scissorH, kHeight) - 1;
}

// Sets up edges and rows; false if the triangle covers no area.
bool SetUp(Triangle& tri) {
  const ScreenVertex* v = tri.v;
  const int64_t area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (area == 0) {
    return false;
  }
  if (area < 0) {
    std::swap(tri.v[1], tri.v[2]);
  }
  for (int i = 0; i < 3; ++i) {
    tri.edge[i] = MakeEdge(tri.v[i], tri.v[(i + 1) % 3]);
  }
  const int64_t minY = std::min({v[0].y, v[1].y, v[2].y});
  const int64_t maxY = std::max({v[0].y, v[1].y, v[2].y});
  const int top = std::max(gx.scissorY - gx.scissorOffsetY, 0);
  const int bottom = std::min(gx.scissorY - gx.scissorOffsetY + gx.scissorH, kHeight) - 1;
  tri.rowFirst = static_cast<int>(std::clamp<int64_t>(CeilDiv(minY - 128, 256), top, bottom + 1));
  tri.rowLast = static_cast<int>(std::clamp<int64_t>(FloorDiv(maxY - 128, 256), top - 1, bottom));
  return true;
}

// The columns [first, last] of row whose centres are inside, clipped to the scissor.
bool RowSpan(const Triangle& tri, int row, int& first, int& last) {
  const int64_t yc = int64_t{row} * 256 + 128;
  int64_t lo = std::max(gx.scissorX - gx.scissorOffsetX, 0);
  int64_t hi = std::min(gx.scissorX - gx.scissorOffsetX + gx.scissorW, kWidth) - 1;
  for (const Edge& e : tri.edge) {
    // E(px) = a (256 px + 128) + b yc + c >= bias  <=>  256 a px >= r
    const int64_t r = e.bias - e.b * yc - e.c - 128 * e.a;
    if (e.a > 0) {
      lo = std::max(lo, -FastFloorDiv(-r, 256 * e.a));
    } else if (e.a < 0) {
      hi = std::min(hi, FastFloorDiv(r, 256 * e.a));
    } else if (r > 0) {
      return false;
    }
    if (lo > hi) {
      return false;
    }
  }
  first = static_cast<int>(lo);
  last = static_cast<int>(hi);
  return true;
}

// The plane through the values a0, a1, a2 at the triangle's vertices.
Plane MakePlane(const Triangle& tri, double a0, double a1, double a2) {
  const ScreenVertex* v = tri.v;
  const double x0 = v[0].x / 256.0, y0 = v[0].y / 256.0;
  const double x1 = v[1].x / 256.0 - x0, y1 = v[1].y / 256.0 - y0;
  const double x2 = v[2].x / 256.0 - x0, y2 = v[2].y / 256.0 - y0;
  const double f0 = a0;
  const double f1 = a1 - f0, f2 = a2 - f0;
  const double det = x1 * y2 - x2 * y1;
  Plane p;
  p.base = f0;
  p.x0 = x0;
  p.y0 = y0;
  p.dx = (f1 * y2 - f2 * y1) / det;
  p.dy = (f2 * x1 - f1 * x2) / det;
  return p;
}

bool IsDepthPassing(uint32_t fragment, uint32_t stored) {
  switch (gx.depthFunc) {
  case GX_NEVER:
    return false;
  case GX_LESS:
    return fragment < stored;
  case GX_EQUAL:
    return fragment == stored;
  case GX_LEQUAL:
    return fragment <= stored;
  case GX_GREATER:
    return fragment > stored;
  case GX_NEQUAL:
    return fragment != stored;
  case GX_GEQUAL:
    return fragment >= stored;
  default:
    return true;
  }
}

// Whether a fragment at depth d passes against every value the depth buffer may hold.
bool IsDepthPassingEverywhere(uint32_t d) {
  return IsDepthPassing(d, gx.depthMin) && IsDepthPassing(d, gx.depthMax);
}

// The depth test is monotone in the stored value for every function but EQUAL
// and NEQUAL; those two are decided by the bounds only when they coincide.
bool IsDepthDecidedByBounds() {
  return gx.depthFunc != GX_EQUAL && gx.depthFunc != GX_NEQUAL ? true : gx.depthMin == gx.depthMax;
}

void MaterialiseDepth() {
  for (const DepthWrite& write : gx.pendingDepth) {
    for (int row = write.triangle.rowFirst; row <= write.triangle.rowLast; ++row) {
      int first = 0, last = -1;
      if (RowSpan(write.triangle, row, first, last)) {
        uint32_t* line = gx.depth.data() + static_cast<std::ptrdiff_t>(row) * kWidth;
        std::fill(line + first, line + last + 1, write.depth);
      }
    }
    gx.isDepthTouched = true;
  }
  gx.pendingDepth.clear();
}

uint32_t BlendFactor(uint8_t factor, uint32_t src, uint32_t dst, int c, bool isSource) {
  switch (factor) {
  case GX_BL_ZERO:
    return 0;
  case GX_BL_ONE:
    return 255;
  case GX_BL_SRCCLR: // as a source factor this names the destination colour
    return Channel(isSource ? dst : src, c);
  case GX_BL_INVSRCCLR:
    return 255 - Channel(isSource ? dst : src, c);
  case GX_BL_SRCALPHA:
    return Channel(src, 3);
  case GX_BL_INVSRCALPHA:
    return 255 - Channel(src, 3);
  case GX_BL_DSTALPHA:
    return Channel(dst, 3);
  case GX_BL_INVDSTALPHA:
    return 255 - Channel(dst, 3);
  default:
    return 255;
  }
}

// The full pixel pipeline past the texture stage: blending and write masks.
uint32_t BlendGeneric(uint32_t src, uint32_t dst) {
  uint32_t out = src;
  if (gx.blendType == GX_BM_BLEND) {
    if (gx.blendSrc == GX_BL_SRCALPHA && gx.blendDst == GX_BL_INVSRCALPHA) {
      out = BlendNormal(src, dst);
    } else if (gx.blendSrc == GX_BL_SRCALPHA && gx.blendDst == GX_BL_ONE) {
      out = BlendAdd(src, dst);
    } else {
      out = 0;
      for (int c = 0; c < 4; ++c) {
        // Alpha blends like a colour channel whose source value is 255.
        const uint32_t s = c == 3 ? 255 : Channel(src, c);
        const uint32_t value = Div255(s * BlendFactor(gx.blendSrc, src, dst, c, true) +
                                      Channel(dst, c) * BlendFactor(gx.blendDst, src, dst, c, false));
        out |= std::min<uint32_t>(value, 255) << (8 * c);
      }
    }
  } else if (gx.blendType == GX_BM_SUBTRACT) {
    out = 0;
    for (int c = 0; c < 4; ++c) {
      const uint32_t s = Channel(src, c), d = Channel(dst, c);
      out |= (d > s ? d - s : 0) << (8 * c);
    }
  }
  const uint32_t keepMask = (gx.isColourUpdating ? 0u : 0x00FFFFFFu) | (gx.isAlphaUpdating ? 0u : 0xFF000000u);
  return (out & ~keepMask) | (dst & keepMask);
}

int32_t ToFixed(double texels) {
  // Round half up, written out: a library call here would run four times a span.
  const double scaled = std::clamp(texels, -kTexLimit, kTexLimit) * kFixedOne + 0.5;
  auto whole = static_cast<int64_t>(scaled);
  whole -= static_cast<double>(whole) > scaled ? 1 : 0;
  return static_cast<int32_t>(whole);
}

void FillPixels(uint32_t* out, std::size_t count, uint32_t value);

// The pixels a kept row stands for.
const uint32_t* KeptRow(int row) {
  const SolidRect& kept = solidRects[gx.rowKept[static_cast<std::size_t>(row)]];
  return kept.pixels.data() + static_cast<std::ptrdiff_t>(row - kept.rowFirst) * kWidth;
}

// The row's pixels are written: what they held is no longer known by its log.
void NoteRowWritten(int row) {
  RowState& r = gx.rows[static_cast<std::size_t>(row)];
  r.isShownValid = false;
  r.contentSerial = ++serialCounter;
}

// Gives a stale row its clear colour and a kept row its kept pixels, unless the
// caller is about to replace every pixel of it.
void ReviveRow(int row, bool isReplacedWhole) {
  const auto at = static_cast<std::size_t>(row);
  uint32_t* line = gx.colour.data() + static_cast<std::ptrdiff_t>(row) * kWidth;
  if (gx.isAnyRowStale && gx.isRowStale[at]) {
    if (!isReplacedWhole) {
      FillPixels(line, kWidth, gx.staleColour);
      NoteRowWritten(row);
    }
    gx.isRowStale[at] = 0;
  }
  if (gx.isAnyRowKept && gx.rowKept[at] >= 0) {
    if (!isReplacedWhole) {
      std::copy_n(KeptRow(row), kWidth, line);
      NoteRowWritten(row);
    }
    gx.rowKept[at] = -1;
  }
}

// Draws one logged drawing into its row's pixels.
void DrawLogged(const DrawOp& op, uint32_t* line) {
  if (op.kind == DrawOp::Kind::Span) {
    Span span = op.span;
    span.dst = line + op.first;
    DrawSpan(*static_cast<const Texture*>(op.source), span);
  } else if (op.kind == DrawOp::Kind::SolidCopy) {
    const auto* rect = static_cast<const SolidRect*>(op.source);
    std::copy_n(rect->pixels.data() + op.offset, op.span.count, line + op.first);
  }
}

// Tells logs apart for finding them again; equal logs are still compared whole.
uint64_t HashLog(const std::vector<DrawOp>& log) {
  uint64_t h = 0x9E3779B97F4A7C15u;
  const auto mix = [&h](uint64_t value) { h ^= value + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2); };
  for (const DrawOp& op : log) {
    mix(static_cast<uint64_t>(op.kind) | static_cast<uint64_t>(static_cast<uint32_t>(op.first)) << 32);
    mix(reinterpret_cast<uintptr_t>(op.source));
    mix(op.identity);
    mix(static_cast<uint64_t>(static_cast<uint32_t>(op.span.u)) |
        static_cast<uint64_t>(static_cast<uint32_t>(op.span.v)) << 32);
  }
  return h;
}

// Gives a logged row the pixels its log made when they were kept; false when not.
bool TakeKeptResult(int row, uint64_t hash) {
  RowState& r = gx.rows[static_cast<std::size_t>(row)];
  for (RowResult& kept : r.results) {
    if (kept.hash != hash || !SameLogs(kept.log, r.log)) {
      continue;
    }
    ReviveRow(row, true);
    std::copy_n(kept.pixels.data(), kWidth, gx.colour.data() + static_cast<std::ptrdiff_t>(row) * kWidth);
    r.contentSerial = kept.contentSerial; // the very pixels that had it
    r.shown = r.log;
    r.isShownValid = true;
    r.pendingFrom = r.log.size();
    kept.lastUse = ++gx.rowResultUses;
    return true;
  }
  return false;
}

// After a logged row was drawn: its pixels are kept when its log came back.
void KeepResultIfBack(int row, uint64_t hash) {
  RowState& r = gx.rows[static_cast<std::size_t>(row)];
  const bool isBack = std::find(std::begin(r.recentLogs), std::end(r.recentLogs), hash) != std::end(r.recentLogs);
  r.recentLogs[r.recentNext] = hash;
  r.recentNext = (r.recentNext + 1) % kRecentLogs;
  if (!isBack) {
    return;
  }
  RowResult* slot = nullptr;
  if (r.results.size() < kRowResults && gx.rowResults < kMaxRowResults) {
    slot = &r.results.emplace_back();
    ++gx.rowResults;
  } else if (!r.results.empty()) {
    slot = &*std::min_element(r.results.begin(), r.results.end(),
                              [](const RowResult& a, const RowResult& b) { return a.lastUse < b.lastUse; });
  } else {
    return;
  }
  slot->log = r.log;
  slot->hash = hash;
  const uint32_t* line = gx.colour.data() + static_cast<std::ptrdiff_t>(row) * kWidth;
  slot->pixels.assign(line, line + kWidth);
  slot->contentSerial = r.contentSerial;
  slot->lastUse = ++gx.rowResultUses;
}

// Makes the row's pixels what its drawings so far make: nothing to draw when its
// log is the one that made its pixels, the kept pixels of a log that came back,
// otherwise its clear or kept pixels and the drawings not drawn yet.
void SettleRow(int row) {
  const auto at = static_cast<std::size_t>(row);
  RowState& r = gx.rows[at];
  const bool isStale = gx.isAnyRowStale && gx.isRowStale[at];
  const bool isKept = gx.isAnyRowKept && gx.rowKept[at] >= 0;
  if (!isStale && !isKept && r.pendingFrom >= r.log.size()) {
    return; // the pixels are up to date
  }
  if (r.isLogged && r.isShownValid && SameLogs(r.log, r.shown)) {
    gx.isRowStale[at] = 0;
    gx.rowKept[at] = -1;
    r.pendingFrom = r.log.size();
    return;
  }
  const uint64_t hash = r.isLogged ? HashLog(r.log) : 0;
  if (r.isLogged && TakeKeptResult(row, hash)) {
    return;
  }
  ReviveRow(row, false);
  uint32_t* line = gx.colour.data() + static_cast<std::ptrdiff_t>(row) * kWidth;
  for (std::size_t i = r.pendingFrom; i < r.log.size(); ++i) {
    DrawLogged(r.log[i], line);
  }
  if (r.pendingFrom < r.log.size()) {
    NoteRowWritten(row);
  }
  r.pendingFrom = r.log.size();
  if (r.isLogged) {
    r.shown = r.log;
    r.isShownValid = true;
    KeepResultIfBack(row, hash);
  }
}

void SettleAllRows() {
  for (int row = 0; row < kHeight; ++row) {
    SettleRow(row);
  }
  gx.isAnyRowStale = false;
  gx.isAnyRowKept = false;
}

// Logs a drawing into the row, to be drawn when its pixels are needed; false,
// with nothing done, when the row takes its drawings at once.
bool LogDrawing(int row, const DrawOp& op) {
  RowState& r = gx.rows[static_cast<std::size_t>(row)];
  if (!r.isLogged) {
    return false;
  }
  if (r.log.size() >= kMaxLoggedOps) {
    SettleRow(row);
    r.isLogged = false;
    return false;
  }
  r.log.push_back(op);
  return true;
}

// Before drawing into the row's pixels directly: they become what its drawings
// so far make, and its log stops telling what they hold.
void PrepareDirectDrawing(int row, bool isReplacedWhole) {
  SettleRow(row);
  gx.rows[static_cast<std::size_t>(row)].isLogged = false;
  ReviveRow(row, isReplacedWhole);
  NoteRowWritten(row);
}

// Starts every row's log anew at a clear (what was logged is cleared over).
void StartRowLogs(uint32_t clearColour) {
  for (RowState& r : gx.rows) {
    r.log.clear();
    DrawOp op;
    op.kind = DrawOp::Kind::Clear;
    op.clearColour = clearColour;
    r.log.push_back(op);
    r.pendingFrom = r.log.size();
    r.isLogged = true;
  }
}

// Whether the row still has to draw something from source (a Texture or a
// SolidRect; any texture when null).
bool IsPendingFrom(const RowState& r, const void* source) {
  for (std::size_t i = r.pendingFrom; i < r.log.size(); ++i) {
    if (source ? r.log[i].source == source : r.log[i].kind == DrawOp::Kind::Span) {
      return true;
    }
  }
  return false;
}

// Before a slot of solidRects takes a new rectangle: the rows that stand for its
// pixels, or have drawings from it still to draw, get them.
void SettleRowsUsing(const SolidRect& rect, int slot) {
  for (int row = 0; row < kHeight; ++row) {
    const auto at = static_cast<std::size_t>(row);
    if ((gx.isAnyRowKept && gx.rowKept[at] == slot) || IsPendingFrom(gx.rows[at], &rect)) {
      SettleRow(row);
    }
  }
}

enum class DepthDecision { Fails, Passes, PerPixel };

// How the depth test goes for a triangle, decided at once when the bounds of
// the depth buffer allow it. No side effects.
DepthDecision DecideDepth(const Triangle& tri) {
  if (!gx.isDepthTesting) {
    return DepthDecision::Passes;
  }
  const long d0 = std::lround(tri.v[0].depth);
  const bool isConstantDepth = d0 == std::lround(tri.v[1].depth) && d0 == std::lround(tri.v[2].depth);
  const auto flatDepth = static_cast<uint32_t>(d0);
  if (!isConstantDepth || !IsDepthDecidedByBounds()) {
    return DepthDecision::PerPixel;
  }
  if (IsDepthPassingEverywhere(flatDepth)) {
    return DepthDecision::Passes;
  }
  if (!IsDepthPassing(flatDepth, gx.depthMin) && !IsDepthPassing(flatDepth, gx.depthMax) && gx.depthFunc != GX_EQUAL &&
      gx.depthFunc != GX_NEQUAL) {
    return DepthDecision::Fails;
  }
  return DepthDecision::PerPixel;
}

// Remembers the depth write of a triangle that passes everywhere.
void NoteDepthWrite(const Triangle& tri) {
  if (gx.isDepthTesting && gx.isDepthUpdating) {
    const auto flatDepth = static_cast<uint32_t>(std::lround(tri.v[0].depth));
    gx.pendingDepth.push_back(DepthWrite{tri, flatDepth});
    gx.depthMin = std::min(gx.depthMin, flatDepth);
    gx.depthMax = std::max(gx.depthMax, flatDepth);
    // A caller that never clears must not grow the list without end.
    if (gx.pendingDepth.size() >= kMaxPendingDepthWrites) {
      MaterialiseDepth();
    }
  }
}

// The pixels of an axis-aligned rectangle drawn as a whole: its two triangles
// cover exactly the centres in [left, right) x [top, bottom), the same as drawn
// one by one, in one span a row.
struct RectCover {
  int rowFirst = 0, rowLast = -1, colFirst = 0, colLast = -1;
};

// How every row of one triangle is shaded: the attribute planes, and whether its
// spans take the span kernels (the fast path) or the pixel-by-pixel pipeline.
struct Shading {
  const Texture* tex = nullptr;
  bool isTextured = false;
  bool isConstantColour = false;
  bool isDepthPerPixel = false;
  bool isFast = false; // textured, modulated by one colour, blended by a span kernel
  // Every pixel comes out opaque and independent of the frame: the fast path
  // with an opaque texture, opaque white vertices and no additive blend.
  bool isSolid = false;
  Span span;       // the fast path's per-triangle fields
  Plane u, v;      // texture coordinates in texels, texel centres on whole numbers
  Plane colour[4]; // per channel, unless the colour is constant
  Plane depth;     // when depth is tested pixel by pixel
};

// Applies what the depth test decides for the whole triangle before any pixel is
// drawn: nothing to draw (false), the real depth buffer needed for a per-pixel
// test, or a depth write remembered for later (a rectangle's caller remembers
// both of its triangles' writes itself).
bool PrepareDepth(const Triangle& tri, bool isRect, bool& isDepthPerPixel) {
  const DepthDecision depth = DecideDepth(tri);
  if (depth == DepthDecision::Fails) {
    return false;
  }
  isDepthPerPixel = depth == DepthDecision::PerPixel;
  if (isDepthPerPixel) {
    MaterialiseDepth();
  } else if (!isRect) {
    NoteDepthWrite(tri);
  }
  return true;
}

// The planes and paths of a triangle under the current state.
Shading MakeShading(const Triangle& tri, const Texture* tex, bool isDepthPerPixel) {
  Shading sh;
  const ScreenVertex* v = tri.v;
  sh.tex = tex;
  sh.isTextured = tex && gx.tevMode != GX_PASSCLR && gx.numTexGens > 0 && gx.texMap != GX_TEXMAP_NULL;
  sh.isConstantColour = v[0].colour == v[1].colour && v[0].colour == v[2].colour;
  sh.isDepthPerPixel = isDepthPerPixel;

  const double texW = tex ? tex->width : 1;
  const double texH = tex ? tex->height : 1;
  sh.u = MakePlane(tri, v[0].s, v[1].s, v[2].s);
  sh.v = MakePlane(tri, v[0].t, v[1].t, v[2].t);
  for (Plane* p : {&sh.u, &sh.v}) {
    const double size = p == &sh.u ? texW : texH;
    p->base = p->base * size - 0.5;
    p->dx *= size;
    p->dy *= size;
  }
  if (!sh.isConstantColour) {
    for (int c = 0; c < 4; ++c) {
      sh.colour[c] = MakePlane(tri, Channel(v[0].colour, c), Channel(v[1].colour, c), Channel(v[2].colour, c));
    }
  }
  if (isDepthPerPixel) {
    sh.depth = MakePlane(tri, v[0].depth, v[1].depth, v[2].depth);
  }

  const bool isFastBlend =
      gx.blendType == GX_BM_NONE || (gx.blendType == GX_BM_BLEND && gx.blendSrc == GX_BL_SRCALPHA &&
                                     (gx.blendDst == GX_BL_INVSRCALPHA || gx.blendDst == GX_BL_ONE));
  sh.isFast = sh.isTextured && gx.tevMode == GX_MODULATE && sh.isConstantColour && !isDepthPerPixel && isFastBlend &&
              gx.isColourUpdating && gx.isAlphaUpdating;
  sh.span.colour = v[0].colour;
  sh.span.isBilinear = gx.boundTexture.magFilter != GX_NEAR;
  sh.span.blend = gx.blendType == GX_BM_NONE         ? BlendKind::Replace
                  : gx.blendDst == GX_BL_INVSRCALPHA ? BlendKind::Normal
                                                     : BlendKind::Add;
  sh.isSolid = sh.isFast && tex->isOpaque && sh.span.colour == 0xFFFFFFFFu && sh.span.blend != BlendKind::Add;
  return sh;
}

// A solid rectangle's pixels as drawn the last time (reuse), or the slot that
// keeps them as they are drawn now (record); neither for anything else.
struct SolidRectUse {
  const SolidRect* reuse = nullptr;
  SolidRect* record = nullptr;
};

bool IsSameSolidRect(const SolidRect& r, const Triangle& tri, const Texture* tex, const RectCover& rect,
                     bool isBilinear) {
  if (!r.isValid || r.tex != tex || r.generation != tex->generation || r.isBilinear != isBilinear ||
      r.rowFirst != rect.rowFirst || r.rowLast != rect.rowLast || r.colFirst != rect.colFirst ||
      r.colLast != rect.colLast) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& v = tri.v[i];
    if (r.x[i] != v.x || r.y[i] != v.y || r.s[i] != v.s || r.t[i] != v.t) {
      return false;
    }
  }
  return true;
}

SolidRectUse FindOrRecordSolidRect(const Triangle& tri, const Texture* tex, const RectCover& rect, bool isBilinear) {
  SolidRectUse use;
  for (const SolidRect& r : solidRects) {
    if (IsSameSolidRect(r, tri, tex, rect, isBilinear)) {
      use.reuse = &r;
    }
  }
  if (use.reuse) {
    return use;
  }
  SolidRect& record = solidRects[solidRectNext];
  SettleRowsUsing(record, solidRectNext);
  solidRectNext = (solidRectNext + 1) % kSolidRects;
  record.isValid = true;
  record.recording = ++serialCounter;
  record.tex = tex;
  record.generation = tex->generation;
  record.isBilinear = isBilinear;
  for (int i = 0; i < 3; ++i) {
    record.x[i] = tri.v[i].x;
    record.y[i] = tri.v[i].y;
    record.s[i] = tri.v[i].s;
    record.t[i] = tri.v[i].t;
  }
  record.rowFirst = rect.rowFirst;
  record.rowLast = rect.rowLast;
  record.colFirst = rect.colFirst;
  record.colLast = rect.colLast;
  record.pixels.resize(static_cast<std::size_t>(rect.rowLast - rect.rowFirst + 1) *
                       static_cast<std::size_t>(rect.colLast - rect.colFirst + 1));
  use.record = &record;
  return use;
}

// The kernels' span for columns first .. last of a row (its dst still unset); none
// when the texture coordinates at its ends are too far out for their fixed point.
std::optional<Span> FastSpan(const Shading& sh, int row, int first, int last) {
  const double yc = row + 0.5;
  const double uFirst = sh.u.At(first + 0.5, yc), uLast = sh.u.At(last + 0.5, yc);
  const double vFirst = sh.v.At(first + 0.5, yc), vLast = sh.v.At(last + 0.5, yc);
  if (std::max({std::abs(uFirst), std::abs(uLast), std::abs(vFirst), std::abs(vLast)}) >= kTexLimit) {
    return std::nullopt;
  }
  Span span = sh.span;
  span.count = last - first + 1;
  span.u = ToFixed(uFirst);
  span.v = ToFixed(vFirst);
  span.du = ToFixed(sh.u.dx);
  span.dv = ToFixed(sh.v.dx);
  return span;
}

// Where a row of a solid rectangle lies in its kept pixels.
std::size_t SolidRowOffset(int row, int rowFirst, int count) {
  return static_cast<std::size_t>(row - rowFirst) * static_cast<std::size_t>(count);
}

// A row's span through a span kernel (or from the solid rectangle kept from last
// time), drawn now into line.
void DrawFastRow(const Shading& sh, SolidRectUse& solid, Span span, uint32_t* line, int row, int first, int rowFirst) {
  span.dst = line + first;
  const std::size_t saved = SolidRowOffset(row, rowFirst, span.count);
  if (solid.reuse) {
    std::copy_n(solid.reuse->pixels.data() + saved, span.count, span.dst);
    return;
  }
  DrawSpan(*sh.tex, span);
  if (solid.record) {
    std::copy_n(span.dst, span.count, solid.record->pixels.data() + saved);
  }
}

// The same drawing, logged for later; false when the row takes it at once. A
// rectangle being recorded is drawn at once, to be kept.
bool LogFastRow(const Shading& sh, const SolidRectUse& solid, const Span& span, int row, int first, int rowFirst) {
  if (solid.record) {
    return false;
  }
  DrawOp op;
  op.first = first;
  op.span = span;
  op.span.dst = nullptr;
  if (solid.reuse) {
    op.kind = DrawOp::Kind::SolidCopy;
    op.source = solid.reuse;
    op.identity = solid.reuse->recording;
    op.offset = static_cast<uint32_t>(SolidRowOffset(row, rowFirst, span.count));
  } else {
    op.kind = DrawOp::Kind::Span;
    op.source = sh.tex;
    op.identity = sh.tex->generation;
  }
  return LogDrawing(row, op);
}

// Columns first .. last of a row one pixel at a time, every attribute from its
// plane: depth test, colour, texture, blending and write masks.
void DrawPixelRow(const Shading& sh, uint32_t* line, int row, int first, int last) {
  const double yc = row + 0.5;
  for (int px = first; px <= last; ++px) {
    const double xc = px + 0.5;
    if (sh.isDepthPerPixel) {
      uint32_t& stored = gx.depth[static_cast<std::size_t>(row) * kWidth + px];
      const auto d = static_cast<uint32_t>(std::clamp(std::lround(sh.depth.At(xc, yc)), 0L, long{kMaxDepth}));
      if (!IsDepthPassing(d, stored)) {
        continue;
      }
      if (gx.isDepthUpdating) {
        stored = d;
        gx.depthMin = std::min(gx.depthMin, d);
        gx.depthMax = std::max(gx.depthMax, d);
        gx.isDepthTouched = true;
      }
    }
    uint32_t colour = sh.span.colour;
    if (!sh.isConstantColour) {
      colour = 0;
      for (int c = 0; c < 4; ++c) {
        const long value = std::clamp(std::lround(sh.colour[c].At(xc, yc)), 0L, 255L);
        colour |= static_cast<uint32_t>(value) << (8 * c);
      }
    }
    uint32_t src = colour;
    if (sh.isTextured) {
      const int32_t uFixed = ToFixed(sh.u.At(xc, yc));
      const int32_t vFixed = ToFixed(sh.v.At(xc, yc));
      const uint32_t texel =
          sh.span.isBilinear ? SampleBilinear(*sh.tex, uFixed, vFixed) : SampleNearest(*sh.tex, uFixed, vFixed);
      src = gx.tevMode == GX_REPLACE ? texel : Modulate(texel, colour);
    }
    line[px] = BlendGeneric(src, line[px]);
  }
}

// A kept solid rectangle as wide as the frame is not copied back at all: its rows
// stand for its pixels until something draws into them, and most rows under a
// still background get nothing else (in the browser a copy of the frame costs
// more than the rest of a menu frame's drawing). False, with nothing done, for a
// narrower one.
bool KeepFullWidth(const SolidRect& kept) {
  if (kept.colFirst != 0 || kept.colLast != kWidth - 1) {
    return false;
  }
  const auto slot = static_cast<int8_t>(&kept - solidRects);
  DrawOp op;
  op.kind = DrawOp::Kind::Kept;
  op.source = &kept;
  op.identity = kept.recording;
  for (int row = kept.rowFirst; row <= kept.rowLast; ++row) {
    // Every pixel of the row is replaced: what was drawn there before no longer counts.
    RowState& r = gx.rows[static_cast<std::size_t>(row)];
    r.log.clear();
    r.log.push_back(op);
    r.pendingFrom = r.log.size();
    r.isLogged = true;
    ReviveRow(row, true);
    gx.rowKept[static_cast<std::size_t>(row)] = slot;
  }
  gx.isAnyRowKept = true;
  return true;
}

// Draws one set-up triangle (or, with rect, the rectangle that it and its twin
// make) with the current state.
void Rasterise(Triangle& tri, const Texture* tex, const RectCover* rect = nullptr) {
  bool isDepthPerPixel = false;
  if (!PrepareDepth(tri, rect != nullptr, isDepthPerPixel)) {
    return;
  }
  const Shading sh = MakeShading(tri, tex, isDepthPerPixel);
  SolidRectUse solid;
  if (rect && sh.isSolid) {
    solid = FindOrRecordSolidRect(tri, tex, *rect, sh.span.isBilinear);
    if (solid.reuse && KeepFullWidth(*solid.reuse)) {
      return;
    }
  }
  const int rowFirst = rect ? rect->rowFirst : tri.rowFirst;
  const int rowLast = rect ? rect->rowLast : tri.rowLast;
  for (int row = rowFirst; row <= rowLast; ++row) {
    int first = 0, last = -1;
    if (rect) {
      first = rect->colFirst;
      last = rect->colLast;
    } else if (!RowSpan(tri, row, first, last)) {
      continue;
    }
    const std::optional<Span> span = sh.isFast ? FastSpan(sh, row, first, last) : std::nullopt;
    if (span && IsSpanClear(*sh.tex, *span)) {
      continue; // leaves the row as it is, so a row still to be filled stays so
    }
    if (span && LogFastRow(sh, solid, *span, row, first, rowFirst)) {
      continue;
    }
    PrepareDirectDrawing(row, sh.isSolid && first == 0 && last == kWidth - 1);
    uint32_t* line = gx.colour.data() + static_cast<std::ptrdiff_t>(row) * kWidth;
    if (span) {
      DrawFastRow(sh, solid, *span, line, row, first, rowFirst);
      continue;
    }
    if (solid.record) {
      solid.record->isValid = false; // a row off the fast path: not kept
    }
    DrawPixelRow(sh, line, row, first, last);
  }
}

// Framebuffers have no alpha: the copy is opaque.
void CopyOpaque(uint32_t* out, const uint32_t* in, std::size_t count) {
  std::size_t i = 0;
#ifdef __SSE2__
  if (reinterpret_cast<uintptr_t>(out) % 16 == 0) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 16 <= count; i += 16) {
      const auto* from = reinterpret_cast<const __m128i*>(in + i);
      auto* to = reinterpret_cast<__m128i*>(out + i);
      const __m128i a = _mm_loadu_si128(from);
      const __m128i b = _mm_loadu_si128(from + 1);
      const __m128i c = _mm_loadu_si128(from + 2);
      const __m128i d = _mm_loadu_si128(from + 3);
      _mm_storeu_si128(to, _mm_or_si128(a, alpha));
      _mm_storeu_si128(to + 1, _mm_or_si128(b, alpha));
      _mm_storeu_si128(to + 2, _mm_or_si128(c, alpha));
      _mm_storeu_si128(to + 3, _mm_or_si128(d, alpha));
    }
  }
#endif
  for (; i < count; ++i) {
    out[i] = in[i] | 0xFF000000u;
  }
}

// Sets count pixels to one value (the display copy's clear).
void FillPixels(uint32_t* out, std::size_t count, uint32_t value) {
  if ((value & 0xFF) * 0x01010101u == value) {
    std::memset(out, static_cast<int>(value & 0xFF), count * sizeof(uint32_t));
    return;
  }
  std::size_t done = 0;
#ifdef __SSE2__
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  const std::size_t quads = count / 4;
  auto* quadOut = reinterpret_cast<__m128i*>(out);
  for (std::size_t q = 0; q < quads; ++q) {
    _mm_storeu_si128(quadOut + q, v);
  }
  done = quads * 4;
#endif
  std::fill(out + done, out + count, value);
}

void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const Texture* tex) {
  Triangle tri;
  tri.v[0] = a;
  tri.v[1] = b;
  tri.v[2] = c;
  if (SetUp(tri) && tri.rowFirst <= tri.rowLast) {
    Rasterise(tri, tex);
  }
}

// Draws an axis-aligned quad with uniform colour and depth and affine texture
// coordinates as one rectangle; false (nothing drawn) for any other quad.
bool DrawRectangle(const ScreenVertex* sv, const Texture* tex) {
  const bool isAlignedA = sv[0].y == sv[1].y && sv[1].x == sv[2].x && sv[2].y == sv[3].y && sv[3].x == sv[0].x;
  const bool isAlignedB = sv[0].x == sv[1].x && sv[1].y == sv[2].y && sv[2].x == sv[3].x && sv[3].y == sv[0].y;
  if (!isAlignedA && !isAlignedB) {
    return false;
  }
  for (int i = 1; i < 4; ++i) {
    if (sv[i].colour != sv[0].colour || sv[i].depth != sv[0].depth) {
      return false;
    }
  }
  // The fourth corner's texture coordinates must continue the other three's.
  const double s3 = sv[0].s + sv[2].s - sv[1].s;
  const double t3 = sv[0].t + sv[2].t - sv[1].t;
  if (std::abs(s3 - sv[3].s) > 1e-9 || std::abs(t3 - sv[3].t) > 1e-9) {
    return false;
  }
  Triangle first, second;
  first.v[0] = sv[0];
  first.v[1] = sv[1];
  first.v[2] = sv[2];
  second.v[0] = sv[0];
  second.v[1] = sv[2];
  second.v[2] = sv[3];
  if (!SetUp(first) || !SetUp(second)) {
    return true; // no area: nothing to draw
  }
  const DepthDecision depth = DecideDepth(first);
  if (depth == DepthDecision::PerPixel) {
    return false;
  }
  if (depth == DepthDecision::Fails) {
    return true;
  }
  const int64_t left = std::min({sv[0].x, sv[1].x, sv[2].x});
  const int64_t right = std::max({sv[0].x, sv[1].x, sv[2].x});
  const int64_t top = std::min({sv[0].y, sv[1].y, sv[2].y});
  const int64_t bottom = std::max({sv[0].y, sv[1].y, sv[2].y});
  // Centres c = 256 p + 128 with left <= c < right.
  RectCover cover;
  cover.colFirst = static_cast<int>(std::max<int64_t>(CeilDiv(left - 128, 256), ScissorLeft()));
  cover.colLast = static_cast<int>(std::min<int64_t>(CeilDiv(right - 128, 256) - 1, ScissorRight()));
  cover.rowFirst = static_cast<int>(std::max<int64_t>(CeilDiv(top - 128, 256), ScissorTop()));
  cover.rowLast = static_cast<int>(std::min<int64_t>(CeilDiv(bottom - 128, 256) - 1, ScissorBottom()));
  if (cover.colFirst <= cover.colLast && cover.rowFirst <= cover.rowLast) {
    Rasterise(first, tex, &cover);
  }
  NoteDepthWrite(first);
  NoteDepthWrite(second);
  return true;
}

void DrawPrimitive() {
  if (!gx.isInitialised) {
    return;
  }
  int groupSize = 0;
  if (gx.primitive == GX_QUADS) {
    groupSize = 4;
  } else if (gx.primitive == GX_TRIANGLES) {
    groupSize = 3;
  } else {
    return; // other primitives are not drawn
  }
  const Texture* tex = nullptr;
  if (gx.isTextureBound) {
    tex = AcquireTexture(gx.boundTexture.image, gx.boundTexture.width, gx.boundTexture.height, gx.boundTexture.format);
    if (!tex) {
      return; // an unsupported texture draws nothing
    }
  }
  const std::size_t groups = gx.vertices.size() / groupSize;
  for (std::size_t g = 0; g < groups; ++g) {
    ScreenVertex sv[4];
    bool isValid = true;
    for (int i = 0; i < groupSize; ++i) {
      isValid = isValid && ToScreen(gx.vertices[g * groupSize + i], sv[i]);
    }
    if (!isValid) {
      continue;
    }
    if (groupSize == 4 && DrawRectangle(sv, tex)) {
      continue;
    }
    DrawTriangle(sv[0], sv[1], sv[2], tex);
    if (groupSize == 4) {
      DrawTriangle(sv[0], sv[2], sv[3], tex);
    }
  }
}

// What the framebuffer at dest holds, as far as display copies made it; a
// framebuffer not seen before (or the longest unused one's slot) holds nothing known.
DisplayTarget& DisplayTargetFor(const void* dest) {
  DisplayTarget* chosen = &gx.displayTargets[0];
  for (DisplayTarget& target : gx.displayTargets) {
    if (target.dest == dest) {
      chosen = &target;
      break;
    }
    if (target.lastUse < chosen->lastUse) {
      chosen = &target;
    }
  }
  if (chosen->dest != dest) {
    chosen->dest = dest;
    chosen->serials.assign(kHeight, 0);
  }
  chosen->lastUse = ++gx.displayCopies;
  return *chosen;
}

} // namespace

void ForgetFramebuffer(const void* fb) {
  for (DisplayTarget& target : gx.displayTargets) {
    if (target.dest == fb) {
      target = DisplayTarget{};
    }
  }
}

void SettleDrawingsFrom(const Texture* tex) {
  if (!gx.isInitialised) {
    return;
  }
  for (int row = 0; row < kHeight; ++row) {
    if (IsPendingFrom(gx.rows[static_cast<std::size_t>(row)], tex)) {
      SettleRow(row);
    }
  }
}

} // namespace host::gx

using host::gx::gx;

void GX_Init(void*, u32) {
  using namespace host::gx;
  gx = State{};
  gx.colour.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  gx.isRowStale.assign(kHeight, 0);
  gx.rowKept.assign(kHeight, -1);
  gx.rows.assign(kHeight, RowState{});
  for (RowState& r : gx.rows) {
    r.contentSerial = ++serialCounter; // the zeroed pixels, known to no framebuffer
  }
  gx.depth.assign(static_cast<std::size_t>(kWidth) * kHeight, kMaxDepth);
  gx.isInitialised = true;
  ResetTextureCache();
}

void GX_SetCopyClear(GXColor color, u32 zvalue) {
  gx.clearColour = host::gx::ToPixel(color);
  gx.clearDepth = std::min<u32>(zvalue, host::gx::kMaxDepth);
}

f32 GX_GetYScaleFactor(u16 efbHeight, u16 xfbHeight) {
  return efbHeight == 0 ? 1.0f : static_cast<f32>(xfbHeight) / static_cast<f32>(efbHeight);
}

u32 GX_SetDispCopyYScale(f32 yscale) {
  // The one mode copies line for line.
  return static_cast<u32>(std::lround(host::kScreenHeight * (std::isfinite(yscale) ? yscale : 1.0f)));
}

void GX_SetViewport(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ) {
  gx.vpX = xOrig;
  gx.vpY = yOrig;
  gx.vpW = wd;
  gx.vpH = ht;
  gx.vpNear = nearZ;
  gx.vpFar = farZ;
}

void GX_SetScissor(u32 xOrigin, u32 yOrigin, u32 wd, u32 ht) {
  const auto limit = [](u32 value) { return static_cast<int>(std::min<u32>(value, 1u << 16)); };
  gx.scissorX = limit(xOrigin);
  gx.scissorY = limit(yOrigin);
  gx.scissorW = limit(wd);
  gx.scissorH = limit(ht);
}

void GX_SetScissorBoxOffset(s32 xoffset, s32 yoffset) {
  gx.scissorOffsetX = std::clamp(xoffset, -(1 << 16), 1 << 16);
  gx.scissorOffsetY = std::clamp(yoffset, -(1 << 16), 1 << 16);
}

void GX_SetDispCopySrc(u16, u16, u16, u16) {}
void GX_SetDispCopyDst(u16, u16) {}
void GX_SetCopyFilter(u8, u8[12][2], u8, u8[7]) {}
void GX_SetFieldMode(u8, u8) {}
void GX_SetPixelFmt(u8, u8) {}
void GX_SetCullMode(u8) {}
void GX_SetDispCopyGamma(u8) {}

void GX_CopyDisp(void* dest, u8 clear) {
  using namespace host::gx;
  if (!gx.isInitialised) {
    return;
  }
  if (dest) {
    SettleAllRows();
    // A line that already holds the row's pixels is left as it is.
    DisplayTarget& target = DisplayTargetFor(dest);
    auto* out = static_cast<uint32_t*>(dest);
    for (int row = 0; row < kHeight; ++row) {
      const auto at = static_cast<std::size_t>(row);
      const uint64_t serial = gx.rows[at].contentSerial;
      if (target.serials[at] == serial) {
        continue;
      }
      const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(row) * kWidth;
      CopyOpaque(out + offset, gx.colour.data() + offset, kWidth);
      target.serials[at] = serial;
    }
  }
  if (clear) {
    // The rows are filled lazily, mostly just before something is drawn over them,
    // and not at all when what is drawn makes the pixels they hold.
    StartRowLogs(gx.clearColour);
    std::fill(gx.isRowStale.begin(), gx.isRowStale.end(), uint8_t{1});
    gx.isAnyRowStale = true;
    if (gx.isAnyRowKept) {
      std::fill(gx.rowKept.begin(), gx.rowKept.end(), int8_t{-1});
      gx.isAnyRowKept = false;
    }
    gx.staleColour = gx.clearColour;
    if (gx.isDepthTouched || gx.depthFilledWith != gx.clearDepth) {
      std::fill(gx.depth.begin(), gx.depth.end(), gx.clearDepth);
      gx.depthFilledWith = gx.clearDepth;
    }
    gx.isDepthTouched = false;
    gx.pendingDepth.clear();
    gx.depthMin = gx.depthMax = gx.clearDepth;
  }
}

void GX_ClearVtxDesc() {}
void GX_SetVtxDesc(u8, u8) {}
void GX_SetVtxAttrFmt(u8, u32, u32, u32, u32) {}
void GX_SetNumChans(u8) {}
void GX_SetChanCtrl(s32, u8, u8, u8, u8, u8, u8) {}
void GX_SetNumTexGens(u32 nr) {
  gx.numTexGens = nr;
}
void GX_SetTevOp(u8, u8 mode) {
  gx.tevMode = mode;
}
void GX_SetTevOrder(u8, u8, u32 texmap, u8) {
  gx.texMap = texmap;
}
void GX_SetTexCoordGen(u16, u32, u32, u32) {}

void GX_InvalidateTexAll() {
  host::gx::InvalidateTextures();
}

void GX_LoadPosMtxImm(Mtx mt, u32) {
  std::memcpy(gx.posMtx, mt, sizeof gx.posMtx);
}

void GX_LoadProjectionMtx(Mtx44 mt, u8 type) {
  std::memcpy(gx.projMtx, mt, sizeof gx.projMtx);
  gx.isOrthographic = type == GX_ORTHOGRAPHIC;
}

void GX_SetBlendMode(u8 type, u8 src_fact, u8 dst_fact, u8) {
  gx.blendType = type;
  gx.blendSrc = src_fact;
  gx.blendDst = dst_fact;
}

void GX_SetAlphaUpdate(u8 enable) {
  gx.isAlphaUpdating = enable != 0;
}
void GX_SetColorUpdate(u8 enable) {
  gx.isColourUpdating = enable != 0;
}

void GX_SetZMode(u8 enable, u8 func, u8 update_enable) {
  gx.isDepthTesting = enable != 0;
  gx.depthFunc = func;
  gx.isDepthUpdating = update_enable != 0;
}

void GX_DrawDone() {}
void GX_AbortFrame() {}
void GX_Flush() {}

void GX_InitTexObj(GXTexObj* obj, void* img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t, u8 mipmap) {
  if (!obj) {
    return;
  }
  *obj = GXTexObj{};
  obj->image = img_ptr;
  obj->width = wd;
  obj->height = ht;
  obj->format = fmt;
  obj->wrapS = wrap_s;
  obj->wrapT = wrap_t;
  obj->mipmap = mipmap;
  obj->minFilter = GX_LINEAR;
  obj->magFilter = GX_LINEAR;
}

void GX_InitTexObjLOD(GXTexObj* obj, u8 minfilt, u8 magfilt, f32, f32, f32, u8, u8, u8) {
  if (!obj) {
    return;
  }
  obj->minFilter = minfilt;
  obj->magFilter = magfilt;
}

void GX_LoadTexObj(GXTexObj* obj, u8 mapid) {
  if (!obj || mapid != GX_TEXMAP0) {
    return;
  }
  gx.boundTexture = *obj;
  gx.isTextureBound = true;
}

void GX_Begin(u8 primitive, u8, u16 vtxcnt) {
  gx.primitive = primitive;
  gx.isInPrimitive = true;
  gx.vertices.clear();
  gx.vertices.reserve(vtxcnt);
}

void GX_Position2f32(f32 x, f32 y) {
  host::gx::Vertex v;
  if (!gx.vertices.empty()) {
    v = gx.vertices.back(); // attributes not sent again keep their last value
  }
  v.x = x;
  v.y = y;
  gx.vertices.push_back(v);
}

void GX_Color4u8(u8 r, u8 g, u8 b, u8 a) {
  if (!gx.vertices.empty()) {
    gx.vertices.back().colour = host::gx::Pack(r, g, b, a);
  }
}

void GX_TexCoord2f32(f32 s, f32 t) {
  if (!gx.vertices.empty()) {
    gx.vertices.back().s = s;
    gx.vertices.back().t = t;
  }
}

void GX_End() {
  if (gx.isInPrimitive) {
    host::gx::DrawPrimitive();
  }
  gx.isInPrimitive = false;
  gx.vertices.clear();
}

namespace host {

const uint8_t* DrawingBuffer() {
  if (!gx::gx.isInitialised) {
    return nullptr;
  }
  gx::SettleAllRows();
  return reinterpret_cast<const uint8_t*>(gx::gx.colour.data());
}

} // namespace host
