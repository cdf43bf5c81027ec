// The world's side of expressions: the compiler, property references, evaluation and cleaning.
#include "world/core/World.h"

#include "interact/Limits.h"
#include "interact/values/NumberText.h"
#include "media/Sound.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tvx::interact;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_delimiter(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == ')'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A token starts as NumberInt or RefName, and its one dot turns it into NumberFrac or RefProperty.
// A RefName that ends without a dot is an error.
enum class Token { None, NumberInt, NumberFrac, RefName, RefProperty };
// An operand or opening bracket may follow None, Operator or Open; an operator or closing bracket
// may follow Operand or Close.
enum class Last { None, Operand, Operator, Open, Close };

}  // namespace

// Scans the text once and appends its parts in reading order, without applying precedence:
// "2*(a.b+3)" gives 2, *, an open bracket one above the base depth, the reference, +, 3 and the
// close. With cleaned set, the text read is copied there and unresolved references are cut out
// instead of failing. After an error, the parts already appended stay in into.
int32_t SWworld::compile(const char* text, SWexpression* into, std::string* cleaned, size_t* stop) {
    const bool clean = cleaned != nullptr;
    if (stop) *stop = std::strlen(text);
    Token state = Token::None;
    Last last = Last::None;
    int32_t depth = kExpressionBaseDepth;
    std::string token;
    size_t token_out = 0;  // where the token began in *cleaned

    auto operand_allowed = [&] { return last == Last::None || last == Last::Operator || last == Last::Open; };
    // Completes the token in progress; answers an error code.
    auto complete = [&]() -> int32_t {
        const Token was = state;
        state = Token::None;
        switch (was) {
            case Token::None: return kExprOk;
            case Token::RefName: return kExprSyntax;
            case Token::NumberInt:
            case Token::NumberFrac: {
                if (!operand_allowed()) return kExprSyntax;
                into->addnumber(float(parse_double(token.c_str())));
                last = Last::Operand;
                return kExprOk;
            }
            case Token::RefProperty: {
                if (!operand_allowed()) return kExprSyntax;
                int32_t error = kExprOk;
                SWproperty2* p = getpropertyfromstring(token.c_str(), &error);
                if (error != kExprOk || !p) {
                    if (!clean) return error != kExprOk ? error : kExprNoObject;
                    // Cut out; the state is the one from before the reference.
                    cleaned->erase(token_out, token.size());
                    // With last unchanged, what follows is judged as if the reference were never
                    // there: "3+a.b" then ends on its operator, while "a.b+3" meets "+" with no
                    // operand before it and fails.
                    return kExprOk;
                }
                into->addreference(p);
                last = Last::Operand;
                return kExprOk;
            }
        }
        return kExprOk;
    };
    auto start_token = [&](Token s, char c) {
        state = s;
        token.assign(1, c);
        // The main loop has already copied this character, hence the minus one. Erasing
        // token.size() characters from here spares the delimiter copied after them.
        token_out = cleaned ? cleaned->size() - 1 : 0;
    };

    size_t at = 0;  // characters consumed
    auto fail = [&](int32_t code) {
        // The failing character is counted and is already in cleaned, so the source can be
        // appended from stop without loss or repetition. Errors found after the loop leave stop at
        // the end of the text.
        if (stop) *stop = at;
        return code;
    };
    for (const char* s = text; *s; ++s) {
        const char c = *s;
        ++at;
        if (cleaned) cleaned->push_back(c);
        // Delimiters and "(" never lengthen a token, so they pass even when it is full.
        if (state != Token::None && !is_delimiter(c) && c != '(' && token.size() >= tvx::interact::kExpressionTokenMax)
            return fail(kExprSyntax);
        if (is_digit(c)) {
            if (state != Token::None) {
                token.push_back(c);
                continue;
            }
            // Looks ahead to the next delimiter to tell a number from a name that starts with a
            // digit: "12.5+a.b" starts with a number, "2door.x" is a reference. A blank counts as
            // part of a name, so "1 + 2" reads "1 " as a name without a property and fails.
            bool number = true;
            for (const char* a = s; *a && !is_delimiter(*a); ++a)
                if (!is_digit(*a) && *a != '.') {
                    number = false;
                    break;
                }
            start_token(number ? Token::NumberInt : Token::RefName, c);
        } else if (c == '.') {
            if (state == Token::NumberInt)
                state = Token::NumberFrac;
            else if (state == Token::RefName)
                state = Token::RefProperty;
            else
                return fail(kExprSyntax);
            token.push_back(c);
        } else if (c == '(') {
            // A bracket may not follow an operand directly: "2(3)" and "(1)(2)" are errors, not
            // products.
            if (state != Token::None || last == Last::Operand || last == Last::Close) return fail(kExprSyntax);
            if (++depth > tvx::interact::kExpressionDepthMax) return fail(kExprSyntax);
            into->AddExpr(TEXPR_OPEN, depth);
            if (depth > into->getmaxdepth()) into->setmaxdepth(depth);
            last = Last::Open;
        } else if (is_delimiter(c)) {
            if (const int32_t e = complete()) return fail(e);
            // There is no unary sign: "-5" and "2*-3" fail here, as does "()".
            if (last != Last::Operand && last != Last::Close) return fail(kExprSyntax);
            if (c == ')') {
                if (depth <= kExpressionBaseDepth) return fail(kExprSyntax);
                into->AddExpr(TEXPR_CLOSE, 0);
                --depth;
                last = Last::Close;
            } else {
                const TEXPR_OP op = c == '+' ? TEXPR_ADD : c == '-' ? TEXPR_SUBTRACT : c == '*' ? TEXPR_MULTIPLY : TEXPR_DIVIDE;
                into->addoperator(op);
                last = Last::Operator;
            }
        } else {
            if (state == Token::NumberInt || state == Token::NumberFrac) return fail(kExprSyntax);
            if (state == Token::None)
                start_token(Token::RefName, c);
            else
                token.push_back(c);
        }
    }
    if (const int32_t e = complete()) return e;
    // A final operator gets a zero operand, so "3+" becomes 3+0; this also completes a text whose
    // last reference was cut. "(3+)" has already failed at its closing bracket.
    if (last == Last::Operator) {
        into->addnumber(0.0f);
        last = Last::Operand;
    }
    if (depth > kExpressionBaseDepth) return kExprSyntax;
    return kExprOk;
}

// The caller owns the expression returned. On an error the partly built one is destroyed and the
// result is null.
SWexpression* SWworld::makeexpression(const char* text, int32_t* error, int32_t*) {
    if (!text) return nullptr;
    auto e = std::make_unique<SWexpression>(&events_);
    // The compiled form is charged before it is made: a text that would not fit is refused
    // whole, and its actions do nothing.
    int32_t code = e->reservefor(std::strlen(text)) ? compile(text, e.get(), nullptr, nullptr) : kExprTooLarge;
    if (code == kExprOk && !e->settle()) code = kExprTooLarge;
    if (error) *error = code;
    return code == kExprOk ? e.release() : nullptr;
}

void SWworld::checkcleanexpression(SWexpression* e) {
    if (!e || !e->getsource()) return;
    e->Clean();
    // compile only raises the maximum depth, so it has to start from the base again.
    e->setmaxdepth(kExpressionBaseDepth);
    std::string cleaned;
    const std::string source(e->getsource());
    size_t stop = 0;
    // An expression that no longer fits keeps no tokens: its actions do nothing.
    if (!e->reservefor(source.size())) return;
    cleaned.reserve(source.size());
    // The code is not needed, as stop tells how far the scan got. With a.b gone, "a.b+3" leaves
    // "+" in cleaned and 4 in stop, so the tail "3" is put back and the source becomes "+3".
    compile(source.c_str(), e, &cleaned, &stop);
    if (!e->settle()) e->Clean();
    // A syntax error stops the scan: the text after it stays as it was.
    cleaned.append(source, stop, std::string::npos);
    e->setsource(cleaned.c_str());
}

SWproperty2* SWworld::getpropertyfromstring(const char* text, int32_t* error) {
    int32_t dummy = 0;
    int32_t& err = error ? *error : dummy;
    err = kExprOk;
    if (!text || !*text) {
        err = kExprSyntax;
        return nullptr;
    }
    // The dot must lie within the first kReferenceObjectMax characters, else the reference is a
    // syntax error. The property after it is not cut.
    const std::string_view head(text, strnlen(text, tvx::interact::kReferenceObjectMax));
    const size_t dot = head.find('.');
    if (dot == std::string_view::npos) {
        err = kExprSyntax;
        return nullptr;
    }
    std::string_view object = head.substr(0, dot);
    const char* property = text + dot + 1;
    enum class Prefix { None, Sound, Node } prefix = Prefix::None;
    // Only the part before the dot is searched, and its first colon ends the prefix: an object
    // named "a:b" has to be written "node:a:b".
    if (const size_t colon = object.find(':'); colon != std::string_view::npos) {
        const std::string_view p = object.substr(0, colon);
        if (equal_ignoring_case(p, "sound"))
            prefix = Prefix::Sound;
        else if (equal_ignoring_case(p, "node"))
            prefix = Prefix::Node;
        else {
            err = kExprBadPrefix;
            return nullptr;
        }
        object = object.substr(colon + 1);
    }
    const std::string name(object);
    // Without a prefix the sound is looked up only to detect a clash with a node; its property is
    // not returned.
    CTvx_Sound* sound = getsounds() && prefix != Prefix::Node ? getsounds()->FindByName(name.c_str()) : nullptr;
    SWproperty2* from_sound = sound ? sound->findbyname(property) : nullptr;
    if (prefix == Prefix::Sound) {
        if (!from_sound) err = kExprNoObject;
        return from_sound;
    }
    SWnode* node = root_->findbyname(name.c_str());
    if (!node) {
        err = kExprNoObject;
        return nullptr;
    }
    SWproperty2* from_node = node->SWproperties2::findbyname(property);
    // An unprefixed reference that fits both a sound and a node is refused as ambiguous. With
    // "node:" no sound was looked up, so from_sound is null.
    if (!from_node || (prefix == Prefix::None && from_sound)) {
        err = kExprNoProperty;
        return nullptr;
    }
    return from_node;
}

// Searches nodes, events, sounds and then resources one by one; the first owner that knows the
// handle wins.
SWproperty2* SWworld::getpropertyfromhandle(uint32_t handle) {
    for (SWnode* n = root_.get(); n; n = SWnode::nextinsubtree(n, root_.get()))
        if (SWproperty2* p = n->get(handle)) return p;
    for (SWevent* e = events_.getfirstevent(); e; e = e->getnext())
        if (SWproperty2* p = e->get(handle)) return p;
    if (CTvx_Sounds* sounds = getsounds())
        for (CTvx_Sound* s = sounds->GetFirst(); s; s = s->GetNext())
            if (SWproperty2* p = s->get(handle)) return p;
    if (resources_)
        for (SWresource* r = resources_->getfirst(); r; r = r->getnext())
            if (SWproperty2* p = r->get(handle)) return p;
    return nullptr;
}

namespace {

bool owns(const SWproperties2& list, const SWproperty2* property) {
    for (const SWproperty2* p = list.getfirst(); p; p = p->getnext())
        if (p == property) return true;
    return false;
}

// "PREFIX:owner.property", cut to the 255 characters the host's buffer holds.
tvx::Text owner_text(const char* prefix, const char* owner, const char* property) {
    char text[256];
    std::snprintf(text, sizeof text, "%s%s.%s", prefix, owner ? owner : "", property ? property : "");
    return tvx::copy_text(text);
}

}  // namespace

// Finds the owner by comparing property addresses in each list. Events are not searched, and
// without an owner out keeps its text.
void SWworld::getstringfromproperty(const SWproperty2* property, tvx::Text* out) {
    if (!property || !out) return;
    for (SWnode* n = root_.get(); n; n = SWnode::nextinsubtree(n, root_.get()))
        if (owns(*n, property)) {
            *out = owner_text("NODE:", n->getname(), property->getname());
            return;
        }
    if (CTvx_Sounds* sounds = getsounds())
        for (CTvx_Sound* s = sounds->GetFirst(); s; s = s->GetNext())
            if (owns(*s, property)) {
                *out = owner_text("SOUND:", s->GetName(), property->getname());
                return;
            }
    if (SWresource* r = resources_ ? resources_->findowner(property) : nullptr)
        *out = owner_text("RESOURCE:", r->getname(), property->getname());
}

// The result is a new property on both paths, and the caller owns it. A null or inconsistent
// expression counts as a float 0.
SWproperty2* SWworld::solveexpression(SWexpression* e) {
    if (!e || !e->checkconsistence()) {
        auto zero = std::make_unique<SWproperty2>(kKindFloat);
        zero->setinitialvalue(0.0f);
        return zero.release();
    }
    return e->solvecopy().release();
}
