#include "selector/pages.h"

#include <algorithm>

#include "graphics/lettering.h"
#include "selector/list_screen.h"
#include "support/format.h"
#include "support/messagepage.h"

namespace {

constexpr uint32_t kCardBankBytes = 256 * 1024;
constexpr std::size_t kTimeColumn = 53;
constexpr int kNamesPerColumn = 30;

int32_t Clamped(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

}  // namespace

void MessagePage::Centred(std::string text) {
  lines.push_back({MessagePageLine::Place::kCentred, 0, 0, std::move(text)});
}

void MessagePage::Left(std::string text) {
  lines.push_back({MessagePageLine::Place::kLeft, 0, 0, std::move(text)});
}

void MessagePage::At(int16_t x, int16_t y, std::string text) {
  lines.push_back({MessagePageLine::Place::kAt, x, y, std::move(text)});
}

void SelectPageStyle(PageStyle style) {
  switch (style) {
    case PageStyle::kOldStyle: OpenStylePack("oldstyle", 1.0); break;
    case PageStyle::kNewStyle: OpenStylePack("newstyle", 1.5); break;
    case PageStyle::kCurrent: break;
  }
}

void OpenPageOf(const MessagePage& page) {
  SelectPageStyle(page.style);
  OpenMessagePage(page.top, page.line_height);
  if (page.revealed_first) RevealMessagePage();
}

void DrawPageLines(const MessagePage& page) {
  for (const MessagePageLine& line : page.lines) {
    switch (line.place) {
      case MessagePageLine::Place::kCentred: MessageLine(line.text); break;
      case MessagePageLine::Place::kLeft: MessageLineLeft(line.text); break;
      case MessagePageLine::Place::kAt:
        DrawStyleText(static_cast<uint16_t>(line.x), static_cast<uint16_t>(line.y), line.text);
        break;
      case MessagePageLine::Place::kRestart: RestartMessageLines(); break;
    }
  }
  if (!page.revealed_first) RevealMessagePage();
}

void ShowMessagePage(const MessagePage& page) {
  OpenPageOf(page);
  DrawPageLines(page);
}

void ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms) {
  ShowMessagePage(page);
  WaitForKeyAndDrop();
  if (delay_after_key_ms != 0) DelayMilliseconds(delay_after_key_ms);
  CloseMessagePage();
}

uint32_t CardMemoryToPlay(uint32_t card_bytes) {
  if (card_bytes % kCardBankBytes == 0) return card_bytes / 1024;
  return card_bytes / kCardBankBytes * 256 + 256;
}

MessagePage ModuleFactsPage(std::string_view title, std::string_view author, const InfoBlock& info,
                            std::string credit_top, std::string credit_bottom) {
  MessagePage page;
  page.style = PageStyle::kOldStyle;
  page.top = 30;
  page.line_height = 30;
  page.Centred(std::string(title));
  if (!author.empty()) page.Centred(std::string(author));
  page.Centred("(" + MinSec(Clamped(info.playing_time)) + ")");
  page.Left("");
  page.Left(Decimal(info.order_count) + " orders, " + Decimal(info.pattern_count) +
            " patterns and " + WithCommas(Clamped(info.total_rows)) + " rows");
  page.Left(Decimal(info.channels) + " channels, " + Decimal(info.instrument_count) +
            " instruments used");
  page.Left(Decimal(Clamped(info.conventional_memory / 1024)) + "k conventional and " +
            Decimal(Clamped(info.card_memory / 1024)) + "k GUS memory used");
  page.Left("Could be played on a GUS with " +
            Decimal(Clamped(CardMemoryToPlay(info.card_memory))) + "k memory");
  page.Left("Speed is " + Decimal(info.speed) + " ticks/line and tempo is " +
            Decimal(info.tempo * 2 / 5) + " ticks/sec");
  const DateTime created = UnpackDosDateTime(static_cast<uint16_t>(info.date_time >> 16),
                                             static_cast<uint16_t>(info.date_time));
  page.Left("Created on " + CountryDateTime(created.year, created.month, created.day, created.hour,
                                            created.minute, created.second));
  page.Centred("");
  page.Centred("");
  if (author.empty()) page.Centred("");
  page.Centred(std::move(credit_top));
  page.Centred(std::move(credit_bottom));
  return page;
}

MessagePage InstrumentNamesPage(std::span<const std::string> names) {
  MessagePage page;
  page.style = PageStyle::kNewStyle;
  page.top = 5;
  page.line_height = 15;
  page.revealed_first = true;
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    page.At(static_cast<int16_t>(i / kNamesPerColumn * 220 + 20),
            static_cast<int16_t>(i % kNamesPerColumn * 15 + 15), names[i]);
  }
  return page;
}

void ModuleTotals::Add(const DirEntry& entry) {
  ++count;
  if (entry.name.find(".MOD") != std::string::npos) {
    ++mods;
  } else if (entry.name.find(".S3M") != std::string::npos) {
    ++s3ms;
  } else if (entry.name.find(".XM") != std::string::npos) {
    ++xms;
  }
  seconds += SecondsOfDisplayLine(entry.display_line);
  kilobytes += std::max(entry.size, 0) / 1024;
}

int32_t SecondsOfDisplayLine(std::string_view line) {
  if (line.size() < kTimeColumn) return 0;
  const std::string time = Trim(line.substr(kTimeColumn - 1));
  const std::size_t colon = time.find(':');
  if (colon == std::string::npos) return 0;
  return TextToNumber(time.substr(0, colon)) * 60 + TextToNumber(time.substr(colon + 1));
}

void AddTotalsLines(MessagePage& page, const ModuleTotals& totals, std::string_view place) {
  page.Centred(totals.count == 1 ? "There is one module in the directory"
                                 : "There are " + WithCommas(totals.count) + " modules in the " +
                                       std::string(place));
  const int32_t known = totals.mods + totals.s3ms + totals.xms;
  page.Centred(WithCommas(totals.mods) + " MOD (" + Percentage(totals.mods, known) + "%), " +
               WithCommas(totals.s3ms) + " S3M (" + Percentage(totals.s3ms, known) + "%), " +
               WithCommas(totals.xms) + " XM (" + Percentage(totals.xms, known) + "%)");
  page.Centred("Total length of modules is " + Duration(Clamped(totals.seconds)));
  page.Centred("Total size of modules is " + WithCommas(Clamped(totals.kilobytes)) + "k");
}
