// Endings that distributors and makers add to a base number to order it in
// a package, on a reel, lead-free or in a temperature grade. The closest-match
// search takes them off one or two at a time; the list is documented in the
// README and the manual page and is meant to be edited here only.
#pragma once

#include <array>
#include <string_view>

namespace orvelt::query {

enum class SuffixKind { kPacking, kLeadFree, kPackage, kGrade };

struct OrderingSuffix {
  std::string_view text;  // as it stands without spaces, dashes, slashes or dots
  SuffixKind kind;
  std::string_view meaning;
};

inline constexpr std::array kOrderingSuffixes = {
    OrderingSuffix{"TR", SuffixKind::kPacking, "tape and reel"},
    OrderingSuffix{"T&R", SuffixKind::kPacking, "tape and reel"},
    OrderingSuffix{"REEL", SuffixKind::kPacking, "reel"},
    OrderingSuffix{"RL", SuffixKind::kPacking, "reel"},
    OrderingSuffix{"R", SuffixKind::kPacking, "reel"},
    OrderingSuffix{"TA", SuffixKind::kPacking, "tape and ammo pack"},
    OrderingSuffix{"AMMO", SuffixKind::kPacking, "ammo pack"},
    OrderingSuffix{"TUBE", SuffixKind::kPacking, "tube"},
    OrderingSuffix{"BULK", SuffixKind::kPacking, "bulk"},
    OrderingSuffix{"PBF", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"NOPB", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"LF", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"E3", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"G", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"+", SuffixKind::kLeadFree, "lead-free"},
    OrderingSuffix{"N", SuffixKind::kPackage, "plastic DIP"},
    OrderingSuffix{"P", SuffixKind::kPackage, "plastic DIP"},
    OrderingSuffix{"J", SuffixKind::kPackage, "ceramic DIP"},
    OrderingSuffix{"D", SuffixKind::kPackage, "small outline"},
    OrderingSuffix{"DW", SuffixKind::kPackage, "wide small outline"},
    OrderingSuffix{"PW", SuffixKind::kPackage, "thin shrink small outline"},
    OrderingSuffix{"C", SuffixKind::kGrade, "commercial grade"},
    OrderingSuffix{"I", SuffixKind::kGrade, "industrial grade"},
    OrderingSuffix{"E", SuffixKind::kGrade, "extended grade"},
    OrderingSuffix{"M", SuffixKind::kGrade, "military grade"},
};

}  // namespace orvelt::query
