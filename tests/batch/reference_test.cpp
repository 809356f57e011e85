// What the user reads of the batch command comes from its tables: every
// control of every order's window, every option and every word an option's
// argument is one of is in --help, the manual page the build makes and the
// completion, and each control has a caption.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "batch/designs.h"
#include "batch/option_docs.h"
#include "batch/orders.h"
#include "common/data_format.h"
#include "design/control_captions.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
namespace {

std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// As the manual page writes a word: a minus as "\-".
std::string roffWord(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The completion's line of an order's controls.
std::string completionLine(const std::string& completion, const char* order) {
  const size_t at = completion.find(std::string("    ") + order + ") printf");
  if (at == std::string::npos) return {};
  return completion.substr(at, completion.find('\n', at) - at);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every order, the trial by visits' studies (--modelo marginal) too.
std::vector<const Order*> everyOrder() {
  std::vector<const Order*> out;
  for (const Order& o : orders()) out.push_back(&o);
  for (const Order& o : marginalOrders()) out.push_back(&o);
  return out;
}

// Every table the manual page lists by window (each order's design table:
// its window with the study's controls) has a caption for each control.
TEST(Reference, EveryControlOfEveryWindowTheManualListsHasACaption) {
  const std::string manual = fileText(SIMENSAYO_MANUAL);
  int seen = 0;
  for (const Order* order : everyOrder()) {
    for (const WindowTable* table : {&order->table(), &designTable(order->table())}) {
      SCOPED_TRACE(order->name + std::string(" ") + toUtf8(table->name));
      for (const ControlSpec& c : table->controls) {
        ++seen;
        EXPECT_FALSE(controlCaption(table->name, c.name).empty()) << toUtf8(c.name) << " has no caption";
      }
    }
  }
  EXPECT_GT(seen, 600);
  // No control in the manual without its caption.
  EXPECT_FALSE(has(manual, "\n (opción)\n")) << "an option without a caption";
  EXPECT_FALSE(has(manual, "\n (casilla)\n")) << "a check box without a caption";
}

TEST(Reference, EveryControlOfEveryOrderIsInTheHelpTheManualAndTheCompletion) {
  const std::string manual = fileText(SIMENSAYO_MANUAL), completion = fileText(SIMENSAYO_COMPLETION);
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(completion.empty());
  int seen = 0;
  for (const Order* each : everyOrder()) {
    const Order& order = *each;
    // The completion's line of a study of the trial by visits is "marginal:ORDER".
    const bool marginal = each >= marginalOrders().data() && each < marginalOrders().data() + marginalOrders().size();
    const std::string label = (marginal ? "marginal:" : "") + std::string(order.name);
    SCOPED_TRACE(label);
    std::ostringstream help;
    printOrderHelp(order, help);
    const std::string line = completionLine(completion, label.c_str());
    ASSERT_FALSE(line.empty());
    const WindowTable& table = order.table();
    for (const ControlSpec& c : table.controls) {
      const std::string name = toUtf8(c.name);
      ++seen;
      EXPECT_TRUE(has(help.str(), "  " + name + "=")) << name << " is not in " << order.name << " --help";
      EXPECT_TRUE(has(manual, ".B " + roffWord(name) + "=")) << name << " is not in the manual";
      EXPECT_TRUE(has(line, "'" + name + "='")) << name << " is not in the completion of " << label;
      EXPECT_FALSE(controlCaption(table.name, c.name).empty()) << name << " has no caption";
    }
  }
  EXPECT_GT(seen, 300);
}

TEST(Reference, EveryOptionAndTheWordsOfItsArgumentAreInTheHelpTheManualAndTheCompletion) {
  const std::string manual = fileText(SIMENSAYO_MANUAL), completion = fileText(SIMENSAYO_COMPLETION);
  std::ostringstream general;
  printGeneralHelp(general);
  for (const OptionDoc& o : optionDocs()) {
    SCOPED_TRACE(o.name);
    EXPECT_TRUE(has(general.str(), std::string("  ") + o.name)) << "--help";
    EXPECT_TRUE(has(manual, ".B " + roffWord(o.name))) << "manual";
    EXPECT_TRUE(has(completion, std::string("'") + o.name + "'")) << "completion";
    if (!o.values) continue;
    std::string words;
    for (const std::string& w : o.values()) words += (words.empty() ? "" : " ") + w;
    EXPECT_TRUE(has(general.str(), std::string(o.name) + " " + optionArgument(o))) << "--help";
    EXPECT_TRUE(has(manual, roffWord(optionArgument(o)))) << "manual";
    EXPECT_TRUE(has(completion, std::string(o.name) + ") COMPREPLY=($(compgen -W '" + words + "'")) << "completion";
  }
  // The data formats' words are --formato's.
  const OptionDoc* format = nullptr;
  for (const OptionDoc& o : optionDocs())
    if (std::string(o.name) == "--formato") format = &o;
  ASSERT_TRUE(format && format->values);
  const std::vector<std::string> words = format->values();
  ASSERT_EQ(words.size(), std::size(kDataFormats));
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i], kDataFormats[i].word);
}

// A window that offers a choice of one of the lists offers every entry of
// the list, in the list's order, the first chosen: a table that wrote its
// own rows would miss the entry added next.
TEST(Reference, EveryWindowWithAChoiceOfAListOffersTheWholeList) {
  struct List {
    const char16_t* group;
    std::vector<const char16_t*> options;
  };
  std::vector<List> lists = {{u"optFormato", {}}, {u"optMecanismo", {}}};
  for (const DataFormatName& f : kDataFormats) lists[0].options.push_back(f.option);
  for (const DropoutMechanismName& m : kDropoutMechanisms) lists[1].options.push_back(m.option);
  int offered = 0;
  for (const Order& order : orders()) {
    const WindowTable& table = order.table();
    for (const List& list : lists) {
      SCOPED_TRACE(order.name + std::string(" ") + toUtf8(list.group));
      std::vector<const ControlSpec*> row;
      for (const ControlSpec& c : table.controls)
        if (optionGroup(c.name) == TextView(list.group)) row.push_back(&c);
      if (row.empty()) continue;
      ++offered;
      ASSERT_EQ(row.size(), list.options.size());
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(TextView(row[i]->name), TextView(list.options[i]));
        EXPECT_EQ(row[i]->defaultState, i == 0 ? 1 : 0);
      }
    }
  }
  EXPECT_GE(offered, 6);
}

}  // namespace
}  // namespace simensayo
