/*
 * Fills and resets the tables of KeptForms, each indexed by text position and holding either an
 * index into a list kept beside it or a mark. Reset sizes the token, translated and line tables to
 * length + 2 positions and empties the rest. Slot and BlockAt make the others at the size of
 * positions_ on their first use. Each keep appends to its list and writes the new index into the
 * position's slot.
 */
#include "Tlangkept.h"

#include <utility>

namespace pevox {

void KeptForms::Reset(int length) {
    // Positions 0 to length + 1 get a slot, and TokenAt accepts starts 1 to length;
    // lineOfPosition_ is left as it is.
    positions_ = static_cast<std::size_t>(length) + 2;
    tokens_.clear();
    tokenTexts_.clear();
    tokenIndex_.assign(positions_, -1);
    translated_.clear();
    translatedIndex_.assign(positions_, kNotLookedAt);
    lines_.assign(positions_, KeptLine::Kind::NotLookedAt);
    bodies_.clear();
    bodyIndex_.clear();
    switches_.clear();
    switchIndex_.clear();
    caseLimitJumps_.clear();
    caseLimitJumpIndex_.clear();
    blockAt_.clear();
}

void KeptForms::KeepToken(int start, CachedToken token, const std::string* text) {
    if (text) {
        // Only a token with a text takes an entry in tokenTexts_; the rest keep text at -1.
        token.text = static_cast<std::int32_t>(tokenTexts_.size());
        tokenTexts_.push_back(*text);
    }
    // A second keep at the same start points the slot at the new token, and the earlier one stays
    // in the list.
    tokenIndex_[static_cast<std::size_t>(start)] = static_cast<std::int32_t>(tokens_.size());
    tokens_.push_back(std::move(token));
}

std::int32_t KeptForms::KeepTranslated(std::unique_ptr<TranslatedStatement> statement) {
    translated_.push_back(std::move(statement));
    return static_cast<std::int32_t>(translated_.size()) - 1;
}

std::int32_t KeptForms::KeepBody(Body body) {
    bodies_.push_back(std::move(body));
    return static_cast<std::int32_t>(bodies_.size()) - 1;
}

KeptSwitch& KeptForms::SwitchAt(int start) {
    // The first ask at a start appends a default record and later asks return it; switches_ is a
    // deque, so a reference handed out earlier stays valid as records are added.
    std::int32_t& index = Slot(switchIndex_, start, -1);
    if (index < 0) {
        index = static_cast<std::int32_t>(switches_.size());
        switches_.emplace_back();
    }
    return switches_[static_cast<std::size_t>(index)];
}

const CaseLimitJump* KeptForms::CaseLimitJumpAt(int position) const {
    // There is no table until the first KeepCaseLimitJump; after that the position must lie within
    // positions_.
    if (caseLimitJumpIndex_.empty()) return nullptr;
    const std::int32_t index = caseLimitJumpIndex_[static_cast<std::size_t>(position)];
    return index < 0 ? nullptr : &caseLimitJumps_[static_cast<std::size_t>(index)];
}

void KeptForms::KeepCaseLimitJump(int start, const CaseLimitJump& jump) {
    Slot(caseLimitJumpIndex_, start, -1) = static_cast<std::int32_t>(caseLimitJumps_.size());
    caseLimitJumps_.push_back(jump);
}

TERP_SYMBOL_TAG*& KeptForms::BlockAt(int start) {
    // Made on the first ask, with every position null.
    if (blockAt_.empty()) blockAt_.assign(positions_, nullptr);
    return blockAt_[static_cast<std::size_t>(start)];
}

}  // namespace pevox
