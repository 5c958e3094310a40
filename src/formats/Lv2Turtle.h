#pragma once

#include <serd/serd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Writes Turtle through serd: statements in, a document with the given prefixes out, nested
// blank nodes written as [ ... ]. Terms are given as CURIEs ("lv2:port"), full URIs ("<...>"),
// or literals.
namespace cdv::lv2
{
inline const std::string kXsd = "http://www.w3.org/2001/XMLSchema#";

struct Term
{
    SerdType type = SERD_NOTHING;
    std::string text;
    std::string datatype; // a full URI, for typed literals
    int anonymous = 0;    // a blank node's number while it is open

    static Term uri(std::string u) { return {SERD_URI, std::move(u), {}, 0}; }
    static Term curie(std::string c) { return {SERD_CURIE, std::move(c), {}, 0}; }
    static Term string(std::string s) { return {SERD_LITERAL, std::move(s), {}, 0}; }
    static Term integer(long long v)
    {
        return {SERD_LITERAL, std::to_string(v), kXsd + "integer", 0};
    }
    static Term decimal(double v);
};

class TurtleWriter
{
public:
    TurtleWriter(std::FILE* file, const std::vector<std::pair<std::string, std::string>>& prefixes);
    ~TurtleWriter();
    TurtleWriter(const TurtleWriter&) = delete;
    TurtleWriter& operator=(const TurtleWriter&) = delete;

    void add(const Term& subject, const char* predicate, const Term& object);
    void add(const Term& subject, const char* predicate, const std::vector<Term>& objects);
    // Opens a blank node as the object of subject and predicate; statements about it follow,
    // then close() ends it.
    Term open(const Term& subject, const char* predicate);
    void close(const Term& blank);
    // Ends the document; false when writing failed.
    bool finish();

private:
    SerdNode node(const Term& term) const;
    void write(const Term& subject, const Term& predicate, const Term& object,
               SerdStatementFlags flags);

    std::FILE* file;
    SerdEnv* env = nullptr;
    SerdWriter* writer = nullptr;
    int blanks = 0;
    std::vector<int> openBlanks;
    std::vector<std::string> blankNames;
};
} // namespace cdv::lv2
