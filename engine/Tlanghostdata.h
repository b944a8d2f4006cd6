// What a member of the host interface reports: done, declined (the call
// changed nothing and is no error) or refused with a message for the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pevox {

struct HostResult {
    enum Status { Done, Declined, Refused };
    Status status = Done;
    std::string message;

    static HostResult Ok() { return {}; }
    static HostResult Decline() { return {Declined, std::string()}; }
    static HostResult Refuse(std::string text) { return {Refused, std::move(text)}; }
    bool Succeeded() const { return status == Done; }
};

// Up to five array dimensions or subscripts as a host passes them; -1 marks
// one that was left out.
using HostIndexes = std::array<int, 5>;

// An argument of a host-function call as the host reads it: a text, or a
// number. A number's text is made only when the host asks for it, in the
// form the argument was written in: a general number, or eighteen decimals
// for the value of a variable or a cell.
class HostArgument {
public:
    enum class Form : std::uint8_t { Text, General, Fixed18 };

    void SetText(std::string_view text) {
        form_ = Form::Text;
        text_.assign(text);
    }
    void SetNumber(long double value, Form form) {
        form_ = form;
        number_ = value;
        textMade_ = false;
    }
    std::string_view Text() const;
    // The value of the argument's text, as the number parser reads it.
    double Number() const;

private:
    Form form_ = Form::Text;
    long double number_ = 0;
    mutable bool textMade_ = false;
    mutable std::string text_;
};

// The host-variable lines: "NAME |TYPE |VALUE |C" for a variable or constant,
// "NAME |KIND |SIZE ,SIZE ,SIZE ,SIZE ,SIZE" for an array.
std::string HostVariableLine(const std::string& name, int type, bool isConstant);
std::string HostArrayLine(const std::string& name, int arrayType, const HostIndexes& highestIndexes);

}  // namespace pevox
