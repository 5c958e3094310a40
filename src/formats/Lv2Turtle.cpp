/*
 * Writes Turtle to a FILE through serd. The constructor registers the prefixes in the env, so the
 * writer can resolve CURIEs, and writes them out as prefix directives. add() and open()/close()
 * then emit statements. Each open() names a new blank node "bN" and stores its 1-based position in
 * blankNames in Term::anonymous. While that node is open, statements about it are flagged as
 * continuations, so serd nests them inside [ ... ]. finish() ends the document and reports any
 * write error.
 */
#include "Lv2Turtle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cdv::lv2
{
namespace
{
const uint8_t* bytes(const std::string& s)
{
    // The pointer is the string's own buffer, so it is usable only while s lives and is unchanged.
    return reinterpret_cast<const uint8_t*>(s.c_str());
}

size_t sink(const void* buffer, size_t length, void* stream)
{
    // Returns the count fwrite wrote, which is below length when the write fails.
    return std::fwrite(buffer, 1, length, static_cast<std::FILE*>(stream));
}
} // namespace

// Plain decimal notation with at least one digit after the point, so Turtle reads it as a
// decimal and not as an integer or a double.
Term Term::decimal(double v)
{
    char text[64];
    // Rounds to six places, e.g. 1.5 gives "1.500000".
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string s = text;
    // Trims trailing zeros but keeps one digit after the point: "1.500000" becomes "1.5" and
    // "2.000000" becomes "2.0".
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    // A tiny negative such as -1e-9 prints as "-0.000000" and trims to "-0.0", so it is written as
    // plain zero.
    if (s == "-0.0")
        s = "0.0";
    return {SERD_LITERAL, s, kXsd + "decimal", 0};
}

TurtleWriter::TurtleWriter(std::FILE* fileIn,
                           const std::vector<std::pair<std::string, std::string>>& prefixes)
    : file(fileIn), env(serd_env_new(nullptr))
{
    // The env is filled before the writer is made from it, so the writer can resolve the CURIEs it
    // is given.
    for (const auto& [name, uri] : prefixes)
        serd_env_set_prefix_from_strings(env, bytes(name), bytes(uri));
    writer = serd_writer_new(SERD_TURTLE, SerdStyle(SERD_STYLE_ABBREVIATED | SERD_STYLE_CURIED),
                             env, nullptr, sink, file);
    // A second pass writes each prefix into the output document.
    for (const auto& [name, uri] : prefixes)
    {
        const SerdNode n = serd_node_from_string(SERD_LITERAL, bytes(name));
        const SerdNode u = serd_node_from_string(SERD_URI, bytes(uri));
        serd_writer_set_prefix(writer, &n, &u);
    }
}

TurtleWriter::~TurtleWriter()
{
    if (writer != nullptr)
        serd_writer_free(writer);
    serd_env_free(env);
}

SerdNode TurtleWriter::node(const Term& term) const
{
    // anonymous is a 1-based index into blankNames; 0 means the term is not a blank node made by
    // open().
    if (term.anonymous > 0)
        return serd_node_from_string(SERD_BLANK, bytes(blankNames[size_t(term.anonymous - 1)]));
    return serd_node_from_string(term.type, bytes(term.text));
}

void TurtleWriter::write(const Term& subject, const Term& predicate, const Term& object,
                         SerdStatementFlags flags)
{
    // A subject that is a still-open blank node gets SERD_ANON_CONT, so the statement is written
    // inside that node's brackets.
    if (subject.anonymous > 0 &&
        std::find(openBlanks.begin(), openBlanks.end(), subject.anonymous) != openBlanks.end())
        flags |= SERD_ANON_CONT;
    const SerdNode s = node(subject);
    const SerdNode p = node(predicate);
    const SerdNode o = node(object);
    // The datatype node is built every time but passed only when the object has a datatype.
    const SerdNode datatype = serd_node_from_string(SERD_URI, bytes(object.datatype));
    serd_writer_write_statement(writer, flags, nullptr, &s, &p, &o,
                                object.datatype.empty() ? nullptr : &datatype, nullptr);
}

void TurtleWriter::add(const Term& subject, const char* predicate, const Term& object)
{
    write(subject, Term::curie(predicate), object, 0);
}

void TurtleWriter::add(const Term& subject, const char* predicate, const std::vector<Term>& objects)
{
    for (const auto& object : objects)
        add(subject, predicate, object);
}

Term TurtleWriter::open(const Term& subject, const char* predicate)
{
    // The counter only grows, so names are never reused; blankNames is never shrunk, so indices
    // stay valid after close().
    blankNames.push_back("b" + std::to_string(++blanks));
    Term blank{SERD_BLANK, blankNames.back(), {}, int(blankNames.size())};
    write(subject, Term::curie(predicate), blank, SERD_ANON_O_BEGIN);
    openBlanks.push_back(blank.anonymous);
    return blank;
}

void TurtleWriter::close(const Term& blank)
{
    const SerdNode n = node(blank);
    serd_writer_end_anon(writer, &n);
    // Removing the number here means later statements about this node are no longer written as
    // continuations.
    openBlanks.erase(std::remove(openBlanks.begin(), openBlanks.end(), blank.anonymous),
                     openBlanks.end());
}

bool TurtleWriter::finish()
{
    // Finishing before the flush lets serd's pending output reach the file, so the error check
    // covers it.
    serd_writer_finish(writer);
    return std::fflush(file) == 0 && !std::ferror(file);
}
} // namespace cdv::lv2
