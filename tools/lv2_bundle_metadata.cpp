// Puts the scale points of a discrete LV2 parameter on the parameter's own range.
//
// The framework's LV2 wrapper (7.0.5) writes each scale point's rdf:value as a 0..1 fraction,
// while it declares the parameter's lv2:minimum and lv2:maximum in plain units and the plug-in
// receives plain values. For the 12-item "Preset" choice (0..11) a host then finds every label
// between 0 and 1 and names nearly every voicing "Aggressive Funk / Tight Rhythm". This tool
// runs after the wrapper's helper has written dsp.ttl and rewrites the i-th of n scale points
// of such a parameter to minimum + i * (maximum - minimum) / (n - 1). Parameters on 0..1 and
// files already rewritten are left alone; anything unexpected fails the build.
//
// Usage: fix_lv2_scale_points <bundle>/dsp.ttl
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string formatNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Rewrites one parameter statement (from its subject line to the closing " ."). Returns false
// when the statement has a shape this tool does not know.
bool fixStatement(std::string& statement, const std::string& subject)
{
    static const std::regex minimumRe(R"(lv2:minimum ([-+0-9.eE]+))");
    static const std::regex maximumRe(R"(lv2:maximum ([-+0-9.eE]+))");
    static const std::regex valueRe(R"(rdf:value ([-+0-9.eE]+))");

    std::smatch m;
    if (!std::regex_search(statement, m, minimumRe))
        return false;
    const double minimum = std::stod(m[1]);
    if (!std::regex_search(statement, m, maximumRe))
        return false;
    const double maximum = std::stod(m[1]);

    std::vector<std::pair<size_t, size_t>> spans; // position and length of each number
    std::vector<double> values;
    for (auto it = std::sregex_iterator(statement.begin(), statement.end(), valueRe);
         it != std::sregex_iterator(); ++it)
    {
        spans.emplace_back(static_cast<size_t>(it->position(1)),
                           static_cast<size_t>(it->length(1)));
        values.push_back(std::stod((*it)[1]));
    }
    const size_t n = values.size();
    if (n < 2 || (minimum == 0.0 && maximum == 1.0))
        return true;

    bool fractions = true;
    bool plain = true;
    for (size_t i = 0; i < n; ++i)
    {
        const double step = static_cast<double>(i) / static_cast<double>(n - 1);
        fractions = fractions && std::fabs(values[i] - step) < 1e-4;
        plain = plain && std::fabs(values[i] - (minimum + step * (maximum - minimum))) < 1e-4;
    }
    if (plain)
        return true; // already on the parameter's range
    if (!fractions)
    {
        std::cerr << "fix_lv2_scale_points: " << subject
                  << ": scale points are neither 0..1 fractions nor plain values\n";
        return false;
    }
    for (size_t i = n; i-- > 0;) // from the back, so earlier positions stay valid
    {
        const double step = static_cast<double>(i) / static_cast<double>(n - 1);
        statement.replace(spans[i].first, spans[i].second,
                          formatNumber(minimum + step * (maximum - minimum)));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fix_lv2_scale_points <bundle>/dsp.ttl\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::cerr << "fix_lv2_scale_points: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    in.close();

    // The wrapper writes one statement per parameter, each starting at a "plug:" subject at
    // the start of a line and ending at a blank line.
    std::string out;
    size_t pos = 0;
    int fixed = 0;
    while (pos < text.size())
    {
        size_t end = text.find("\n\n", pos);
        end = end == std::string::npos ? text.size() : end + 2;
        std::string statement = text.substr(pos, end - pos);
        if (statement.rfind("plug:", 0) == 0 &&
            statement.find("a lv2:Parameter") != std::string::npos &&
            statement.find("lv2:scalePoint") != std::string::npos)
        {
            const std::string subject = statement.substr(0, statement.find('\n'));
            const std::string before = statement;
            if (!fixStatement(statement, subject))
                return 1;
            fixed += statement != before ? 1 : 0;
        }
        out += statement;
        pos = end;
    }

    if (fixed > 0)
    {
        std::ofstream file(argv[1], std::ios::trunc);
        file << out;
        if (!file)
        {
            std::cerr << "fix_lv2_scale_points: cannot write " << argv[1] << "\n";
            return 1;
        }
    }
    return 0;
}
