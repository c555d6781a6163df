// The pages as HTML for the web page: each kind of block as its element, text escaped, and
// which words become links and to where.
#include "tools/generate/pages.h"
#include "tools/generate/web_page.h"

#include <gtest/gtest.h>

TEST(WebPage, AddressesBecomeHttpsAndMailtoLinks) {
    struct Case {
        const char* word;
        const char* link;   // empty: no link
    };
    const Case cases[] = {
        {"nightshift-2027.party.example", "https://nightshift-2027.party.example"},
        {"nightshift-2027.party.example.", "https://nightshift-2027.party.example"},
        {"vote.party.example/results),", "https://vote.party.example/results"},
        {"orga@nightshift-2027.party.example.", "mailto:orga@nightshift-2027.party.example"},
        {"https://party.example/a?b=1", "https://party.example/a?b=1"},
        {"http://old.party.example", "http://old.party.example"},
        {"e.g.", ""},            // kept whole on screen, but no address
        {"12.5kb", ""},
        {"a@b", ""},
        {"@party.example", ""},
        {"party..example", ""},
        {"words", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressLink(c.word), c.link) << c.word;
}

TEST(WebPage, BlocksBecomeHeadingsParagraphsAndLists) {
    // One of each block kind: headings, a two-line paragraph, items with an indented continuation,
    // a blank line splitting one list into two, "Key :: value" lines forming one definition list,
    // and a "%" line that yields nothing.
    const std::string page =
        "# Getting <there>\n"
        "By tram & bus: see trams.example.\n"
        "Second line of it.\n"
        "\n"
        "## Lines\n"
        "- Line 4\n"
        "  to the depot\n"
        "- Line 9\n"
        "\n"
        "- Night bus N1\n"
        "Mail :: orga@party.example\n"
        "Web :: party.example\n"
        "% a comment\n";
    // The second argument is the level given to "#": with 3, "##" becomes h4. Lines of one
    // paragraph or item join with a single space, text is escaped, and the period after
    // trams.example stays outside its link.
    EXPECT_EQ(PageBlocksHtml(ParsePage(page), 3),
              "<h3>Getting &lt;there&gt;</h3>\n"
              "<p>By tram &amp; bus: see <a href=\"https://trams.example\">trams.example</a>. Second line of it.</p>\n"
              "<h4>Lines</h4>\n"
              "<ul>\n<li>Line 4 to the depot</li>\n<li>Line 9</li>\n</ul>\n"
              "<ul>\n<li>Night bus N1</li>\n</ul>\n"
              "<dl>\n"
              "<div><dt>Mail</dt><dd><a href=\"mailto:orga@party.example\">orga@party.example</a></dd></div>\n"
              "<div><dt>Web</dt><dd><a href=\"https://party.example\">party.example</a></dd></div>\n"
              "</dl>\n");
    // Double quotes are escaped as well as <, > and &.
    EXPECT_EQ(EscapeHtml("\"a\" <b> & c"), "&quot;a&quot; &lt;b&gt; &amp; c");
}
