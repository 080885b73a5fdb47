#include "rtsp/parameter_sets.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace gerador::rtsp {
namespace {

// The RBSP of a NAL unit: each 0x000003 is 0x0000, the 3 being there only to keep the bytes
// from looking like a start code (7.4.1).
std::string Rbsp(std::string_view nal) {
  std::string out;
  out.reserve(nal.size());
  int zeros = 0;
  for (char c : nal) {
    if (zeros >= 2 && c == 3) {
      zeros = 0;
      continue;
    }
    zeros = c == 0 ? zeros + 1 : 0;
    out += c;
  }
  return out;
}

// Reads bits most significant first; past the end every read fails and failed() says so.
class Bits {
 public:
  explicit Bits(std::string_view bytes) : bytes_(bytes) {}

  std::uint32_t U(unsigned count) {  // u(n), n <= 32
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }
  void Skip(std::size_t count) {
    for (std::size_t i = 0; i < count && !failed_; ++i) Bit();
  }
  std::uint32_t Ue() {  // ue(v), 9.2
    unsigned zeros = 0;
    while (!failed_ && Bit() == 0) {
      if (++zeros > 31) failed_ = true;
    }
    if (failed_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + U(zeros));
  }
  std::int32_t Se() {  // se(v), 9.2.2
    const std::uint32_t k = Ue();
    return (k & 1) != 0 ? static_cast<std::int32_t>((k + 1) / 2)
                        : -static_cast<std::int32_t>(k / 2);
  }
  bool failed() const { return failed_; }

 private:
  std::uint32_t Bit() {
    if (at_ >= bytes_.size() * 8) {
      failed_ = true;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes_[at_ / 8]);
    return (byte >> (7 - at_++ % 8)) & 1u;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

constexpr std::uint64_t kLargestSide = 16384;  // above any level of either standard

std::optional<PictureFormat> Checked(std::uint64_t width, std::uint64_t height, double rate,
                                     const Bits& bits) {
  if (bits.failed() || width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    return std::nullopt;
  }
  PictureFormat format;
  format.width = static_cast<unsigned>(width);
  format.height = static_cast<unsigned>(height);
  format.frameRate = std::isfinite(rate) && rate > 0 && rate <= 1000 ? rate : 0;
  return format;
}

// scaling_list() of H.264 7.3.2.1.1.1: only read past.
void SkipH264ScalingList(Bits& bits, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size && !bits.failed(); ++j) {
    // delta_scale is -128..127; a set that writes more is kept from overflowing all the same.
    if (next != 0) next = static_cast<int>(((last + std::int64_t{bits.Se()}) % 256 + 256) % 256);
    last = next == 0 ? last : next;
  }
}

// What E.1.1 and E.2.1 begin alike with, up to the chroma location.
void SkipVuiStart(Bits& bits) {
  if (bits.U(1) != 0 && bits.U(8) == 255) bits.Skip(32);  // aspect_ratio_idc, Extended_SAR
  if (bits.U(1) != 0) bits.Skip(1);                       // overscan
  if (bits.U(1) != 0) {                                   // video_signal_type
    bits.Skip(4);
    if (bits.U(1) != 0) bits.Skip(24);  // colour description
  }
  if (bits.U(1) != 0) {  // chroma_loc_info
    bits.Ue();
    bits.Ue();
  }
}

// profile_tier_level(1, maxSubLayersMinus1) of H.265 7.3.3: only read past.
void SkipProfileTierLevel(Bits& bits, unsigned maxSubLayersMinus1) {
  bits.Skip(88 + 8);  // general profile (2+1+5+32+4+43+1 bits) and level
  bool profile[8] = {}, level[8] = {};
  for (unsigned i = 0; i < maxSubLayersMinus1; ++i) {
    profile[i] = bits.U(1) != 0;
    level[i] = bits.U(1) != 0;
  }
  if (maxSubLayersMinus1 > 0) bits.Skip(2 * (8 - maxSubLayersMinus1));
  for (unsigned i = 0; i < maxSubLayersMinus1; ++i) {
    if (profile[i]) bits.Skip(88);
    if (level[i]) bits.Skip(8);
  }
}

}  // namespace

std::optional<PictureFormat> ReadH264Sps(std::string_view nal) {
  if (nal.size() < 4 || !IsSps(nal, false)) return std::nullopt;
  const std::string rbsp = Rbsp(nal.substr(1));
  Bits bits(rbsp);
  const std::uint32_t profile = bits.U(8);
  bits.Skip(16);  // constraint flags, level_idc
  bits.Ue();      // seq_parameter_set_id
  std::uint32_t chroma = 1;
  bool separatePlanes = false;
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      chroma = bits.Ue();
      if (chroma > 3) return std::nullopt;
      if (chroma == 3) separatePlanes = bits.U(1) != 0;
      bits.Ue();             // bit_depth_luma_minus8
      bits.Ue();             // bit_depth_chroma_minus8
      bits.Skip(1);          // qpprime_y_zero_transform_bypass_flag
      if (bits.U(1) != 0) {  // seq_scaling_matrix_present_flag
        for (int i = 0; i < (chroma != 3 ? 8 : 12) && !bits.failed(); ++i) {
          if (bits.U(1) != 0) SkipH264ScalingList(bits, i < 6 ? 16 : 64);
        }
      }
      break;
    default:
      break;
  }
  bits.Ue();  // log2_max_frame_num_minus4
  const std::uint32_t pocType = bits.Ue();
  if (pocType == 0) {
    bits.Ue();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (pocType == 1) {
    bits.Skip(1);  // delta_pic_order_always_zero_flag
    bits.Se();
    bits.Se();
    const std::uint32_t cycle = bits.Ue();
    if (cycle > 255) return std::nullopt;
    for (std::uint32_t i = 0; i < cycle && !bits.failed(); ++i) bits.Se();
  } else if (pocType != 2) {
    return std::nullopt;
  }
  bits.Ue();     // max_num_ref_frames
  bits.Skip(1);  // gaps_in_frame_num_value_allowed_flag
  const std::uint64_t widthMbs = std::uint64_t{bits.Ue()} + 1;
  const std::uint64_t heightMapUnits = std::uint64_t{bits.Ue()} + 1;
  const bool frameMbsOnly = bits.U(1) != 0;
  if (!frameMbsOnly) bits.Skip(1);  // mb_adaptive_frame_field_flag
  bits.Skip(1);                     // direct_8x8_inference_flag
  std::uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  if (bits.U(1) != 0) {
    cropLeft = bits.Ue();
    cropRight = bits.Ue();
    cropTop = bits.Ue();
    cropBottom = bits.Ue();
  }
  double rate = 0;
  if (bits.U(1) != 0) {  // vui_parameters_present_flag
    SkipVuiStart(bits);
    if (bits.U(1) != 0) {  // timing_info_present_flag
      const std::uint32_t tick = bits.U(32), scale = bits.U(32);
      if (tick != 0) rate = static_cast<double>(scale) / (2.0 * tick);  // two fields a frame
    }
  }
  // 7.4.2.1.1: the crop window counts in chroma samples, and in field pairs for interlace.
  const std::uint32_t arrayType = separatePlanes ? 0 : chroma;
  const std::uint64_t unitX = arrayType == 0 ? 1 : (arrayType == 3 ? 1 : 2);
  const std::uint64_t unitY = (arrayType == 1 ? 2 : 1) * (frameMbsOnly ? 1 : 2);
  const std::uint64_t width = widthMbs * 16, height = heightMapUnits * 16 * (frameMbsOnly ? 1 : 2);
  const std::uint64_t cropX = (cropLeft + cropRight) * unitX,
                      cropY = (cropTop + cropBottom) * unitY;
  if (cropX >= width || cropY >= height) return std::nullopt;
  return Checked(width - cropX, height - cropY, rate, bits);
}

std::optional<PictureFormat> ReadH265Sps(std::string_view nal) {
  if (nal.size() < 5 || !IsSps(nal, true)) {
    return std::nullopt;
  }
  const std::string rbsp = Rbsp(nal.substr(2));
  Bits bits(rbsp);
  bits.Skip(4);  // sps_video_parameter_set_id
  const std::uint32_t maxSubLayersMinus1 = bits.U(3);
  if (maxSubLayersMinus1 > 6) return std::nullopt;
  bits.Skip(1);  // sps_temporal_id_nesting_flag
  SkipProfileTierLevel(bits, maxSubLayersMinus1);
  bits.Ue();  // sps_seq_parameter_set_id
  const std::uint32_t chroma = bits.Ue();
  if (chroma > 3) return std::nullopt;
  bool separatePlanes = false;
  if (chroma == 3) separatePlanes = bits.U(1) != 0;
  const std::uint64_t width = bits.Ue(), height = bits.Ue();
  std::uint64_t cropX = 0, cropY = 0;
  const std::uint32_t arrayType = separatePlanes ? 0 : chroma;
  const std::uint64_t subWidth = arrayType == 1 || arrayType == 2 ? 2 : 1;
  const std::uint64_t subHeight = arrayType == 1 ? 2 : 1;
  if (bits.U(1) != 0) {  // conformance_window_flag
    cropX = (std::uint64_t{bits.Ue()} + bits.Ue()) * subWidth;
    cropY = (std::uint64_t{bits.Ue()} + bits.Ue()) * subHeight;
  }
  if (bits.failed() || cropX >= width || cropY >= height) return std::nullopt;
  const std::uint64_t shownWidth = width - cropX, shownHeight = height - cropY;

  // On to the VUI for the frame rate; a set that ends before it still gives the picture size.
  bits.Ue();                                     // bit_depth_luma_minus8
  bits.Ue();                                     // bit_depth_chroma_minus8
  const std::uint32_t pocLsbMinus4 = bits.Ue();  // 0..12
  if (pocLsbMinus4 > 12) return Checked(shownWidth, shownHeight, 0, Bits(""));
  const std::uint32_t pocLsbBits = pocLsbMinus4 + 4;
  const bool orderingForEach = bits.U(1) != 0;
  for (std::uint32_t i = orderingForEach ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
    bits.Ue();
    bits.Ue();
    bits.Ue();
  }
  for (int i = 0; i < 6; ++i) bits.Ue();   // coding and transform block sizes, hierarchy depths
  if (bits.U(1) != 0 && bits.U(1) != 0) {  // scaling_list_enabled, sps_scaling_list_data_present
    for (int size = 0; size < 4 && !bits.failed(); ++size) {
      for (int matrix = 0; matrix < 6; matrix += size == 3 ? 3 : 1) {
        if (bits.U(1) == 0) {
          bits.Ue();  // scaling_list_pred_matrix_id_delta
          continue;
        }
        const int coefficients = std::min(64, 1 << (4 + (size << 1)));
        if (size > 1) bits.Se();  // scaling_list_dc_coef_minus8
        for (int k = 0; k < coefficients && !bits.failed(); ++k) bits.Se();
      }
    }
  }
  bits.Skip(2);          // amp_enabled_flag, sample_adaptive_offset_enabled_flag
  if (bits.U(1) != 0) {  // pcm_enabled_flag
    bits.Skip(8);
    bits.Ue();
    bits.Ue();
    bits.Skip(1);
  }
  const std::uint32_t sets = bits.Ue();
  if (sets > 64) return Checked(shownWidth, shownHeight, 0, Bits(""));
  std::uint32_t deltaPocs[64] = {};  // NumDeltaPocs of each st_ref_pic_set (7.4.8)
  for (std::uint32_t set = 0; set < sets && !bits.failed(); ++set) {
    if (set != 0 && bits.U(1) != 0) {  // inter_ref_pic_set_prediction_flag: from the one before
      bits.Skip(1);                    // delta_rps_sign
      bits.Ue();                       // abs_delta_rps_minus1
      std::uint32_t count = 0;
      for (std::uint32_t j = 0; j <= deltaPocs[set - 1] && !bits.failed(); ++j) {
        const bool used = bits.U(1) != 0;
        if (used || bits.U(1) != 0) ++count;  // used_by_curr_pic_flag, use_delta_flag
      }
      deltaPocs[set] = count;
    } else {
      const std::uint32_t negative = bits.Ue(), positive = bits.Ue();
      if (negative > 16 || positive > 16) return Checked(shownWidth, shownHeight, 0, Bits(""));
      for (std::uint32_t k = 0; k < negative + positive && !bits.failed(); ++k) {
        bits.Ue();     // delta_poc_s0/s1_minus1
        bits.Skip(1);  // used_by_curr_pic_s0/s1_flag
      }
      deltaPocs[set] = negative + positive;
    }
  }
  if (bits.U(1) != 0) {  // long_term_ref_pics_present_flag
    const std::uint32_t longTerm = bits.Ue();
    if (longTerm > 32) return Checked(shownWidth, shownHeight, 0, Bits(""));
    for (std::uint32_t i = 0; i < longTerm && !bits.failed(); ++i) bits.Skip(pocLsbBits + 1);
  }
  bits.Skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
  double rate = 0;
  if (bits.U(1) != 0) {  // vui_parameters_present_flag
    SkipVuiStart(bits);
    bits.Skip(3);          // neutral_chroma, field_seq, frame_field_info_present
    if (bits.U(1) != 0) {  // default_display_window_flag
      for (int i = 0; i < 4; ++i) bits.Ue();
    }
    if (bits.U(1) != 0) {  // vui_timing_info_present_flag
      const std::uint32_t tick = bits.U(32), scale = bits.U(32);
      if (tick != 0) rate = static_cast<double>(scale) / tick;
    }
  }
  return Checked(shownWidth, shownHeight, bits.failed() ? 0 : rate, Bits(""));
}

std::string ResolutionText(const PictureFormat& format) {
  return std::to_string(format.width) + "x" + std::to_string(format.height);
}

std::string FrameRateNumber(const PictureFormat& format) {
  if (format.frameRate <= 0) return {};
  char text[32];
  const double whole = std::round(format.frameRate);
  if (std::fabs(format.frameRate - whole) < 0.005) {
    std::snprintf(text, sizeof text, "%.0f", whole);
  } else {
    std::snprintf(text, sizeof text, "%.2f", format.frameRate);
  }
  return text;
}

std::string FrameRateText(const PictureFormat& format) {
  std::string number = FrameRateNumber(format);
  if (number.empty()) return number;
  for (char& c : number) {
    if (c == '.') c = ',';  // as numbers are written in Portuguese
  }
  return number + " fps";
}

std::string SpsInRtpPayload(std::string_view payload, bool h265) {
  if (payload.size() < (h265 ? 3u : 2u)) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(payload[i]); };
  const unsigned type = NalType(byte(0), h265);
  const unsigned sps = h265 ? 33 : 7;
  if (type == sps) return std::string(payload);
  const unsigned aggregate = h265 ? 48 : 24, fragment = h265 ? 49 : 28;
  if (type == aggregate) {  // units each after a 16-bit size
    for (std::size_t at = h265 ? 2 : 1; at + 2 < payload.size();) {
      const std::size_t size = (std::size_t{byte(at)} << 8) | byte(at + 1);
      at += 2;
      if (size == 0 || at + size > payload.size()) break;
      const std::string_view unit = payload.substr(at, size);
      if (IsSps(unit, h265)) return std::string(unit);
      at += size;
    }
    return {};
  }
  if (type == fragment) {
    // The start of a fragmented SPS: its header rebuilt and the first piece, which holds the
    // fields read here when the set is short, as SPSs are.
    const std::size_t headerSize = h265 ? 3 : 2;
    const unsigned fu = byte(headerSize - 1);
    if ((fu & 0x80) == 0) return {};
    const unsigned unitType = h265 ? fu & 0x3F : fu & 0x1F;
    if (unitType != sps) return {};
    std::string unit;
    if (h265) {
      unit += static_cast<char>((byte(0) & 0x81) | (sps << 1));
      unit += static_cast<char>(byte(1));
    } else {
      unit += static_cast<char>((byte(0) & 0xE0) | sps);
    }
    unit.append(payload.substr(headerSize));
    return unit;
  }
  return {};
}

}  // namespace gerador::rtsp
