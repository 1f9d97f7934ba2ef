#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "lang/ast/comments.hpp"
#include "lang/lexer/token.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::lang {
namespace {

// "t:KIND@START" for a token entry, "c@START..END" for a child owner.
std::vector<std::string> layout(const AstComments& metadata) {
  std::vector<std::string> rows;
  for (const AstCommentEntry& entry : metadata.entries) {
    if (entry.kind == 0) {
      rows.push_back("t:" + std::to_string(entry.token_kind) + "@" +
                     std::to_string(entry.position.start));
    } else {
      rows.push_back("c@" + std::to_string(entry.child.start) + ".." +
                     std::to_string(entry.child.end));
    }
  }
  return rows;
}

std::string t(TokenKind kind, std::uint32_t start) {
  return "t:" + std::to_string(static_cast<int>(kind)) + "@" + std::to_string(start);
}

template <class Item>
const AstComments& item_metadata(const AstModelDefinition& model, std::size_t index) {
  return std::get<Item>(model.body.at(index)).value.metadata;
}

TEST(AttachLayout, OwnersWithCommentsKeepTheirTokensAndChildrenInOrder) {
  // Byte offsets of each line and of the owners and comments on it.
  const std::string source =
      "model M () {\n"                // 0..12
      "  parameter c: 1 = 4; // k\n"  // 13..39: item 15..34, comment 35..39
      "  let a = c;\n"                // 40..52: item 42..52
      "  /// stray\n"                 // 53..64: comment 55..64
      "\n"                            // 65
      "  variable u: V;\n"            // 66..82: item 68..82
      "}\n";                          // 83
  ParsedSource parsed = parse_source("l.znt", source);
  ASSERT_TRUE(parsed.diagnostics.empty());
  ASSERT_TRUE(parsed.document);
  const AstModelDefinition& model = parsed.document->models.at(0);

  // The stray block sits inside the model after its first two items.
  ASSERT_EQ(model.metadata.comments.size(), 1u);
  const AstComment& stray = model.metadata.comments[0];
  EXPECT_EQ(stray.text, "/// stray");
  EXPECT_TRUE(stray.is_doc);
  EXPECT_EQ(stray.placement, static_cast<std::uint8_t>(CommentPlacement::Inside));
  EXPECT_EQ(layout(model.metadata),
            (std::vector<std::string>{t(TokenKind::Identifier, 0), t(TokenKind::Identifier, 6),
                                      t(TokenKind::LeftParen, 8), t(TokenKind::RightParen, 9),
                                      t(TokenKind::LeftBrace, 11), "c@15..34", "c@42..52",
                                      "c@68..82", t(TokenKind::RightBrace, 83)}));
  EXPECT_EQ(stray.anchor, 7u);
  EXPECT_FALSE(stray.after);

  // The trailing comment belongs to the Parameter, which keeps its own tokens.
  const AstComments& parameter = item_metadata<model_item::Parameter>(model, 0);
  ASSERT_EQ(parameter.comments.size(), 1u);
  EXPECT_EQ(parameter.comments[0].placement, static_cast<std::uint8_t>(CommentPlacement::After));
  EXPECT_EQ(layout(parameter).size(), 7u);  // parameter c : 1 = 4 ;

  // Owners without comments keep no layout.
  EXPECT_TRUE(item_metadata<model_item::Let>(model, 1).entries.empty());
  EXPECT_TRUE(item_metadata<model_item::Field>(model, 2).entries.empty());
  EXPECT_TRUE(parsed.document->metadata.entries.empty());
}

}  // namespace
}  // namespace zentar::lang
