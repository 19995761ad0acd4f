/*
 * Looks up message texts, writes numbers and fills arguments into texts. Lookup and number writing
 * each go through a function pointer that is null until its setter stores one. Until then the
 * source text comes back unchanged and numbers go through std::to_chars.
 */
#include "storage/plaintext.h"

#include <atomic>
#include <charconv>
#include <cmath>

namespace {

// Set once, before the threads that read texts (the notes writer) start; read from any thread.
std::atomic<PlainTextTranslator> translator{nullptr};
std::atomic<PlainNumberFormatter> formatter{nullptr};

} // namespace

void setPlainTextTranslator(PlainTextTranslator translatorToSet)
{
    translator.store(translatorToSet);
}

std::string plainText(const char *context, const char *source)
{
    // Loaded once, so that the test and the call see the same pointer.
    const PlainTextTranslator translate = translator.load();
    return translate ? translate(context, source) : std::string(source);
}

void setPlainNumberFormatter(PlainNumberFormatter formatterToSet)
{
    formatter.store(formatterToSet);
}

std::string numberText(double value)
{
    const PlainNumberFormatter format = formatter.load();
    if (format && std::isfinite(value))
        return format(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string filledText(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const auto n = static_cast<std::size_t>(next - '1');
        // With two arguments `%3` stays as written, and `%12` is the first argument followed by
        // `2`. What an argument brings in is not searched again.
        if (text[i] == '%' && next >= '1' && next <= '9' && n < arguments.size()) {
            out += *(arguments.begin() + n);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
