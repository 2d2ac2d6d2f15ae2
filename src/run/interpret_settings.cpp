/*
 * Turns the configuration items into typed settings, most of them by first letter. An item without
 * a known letter leaves its field as it was, so the values set beforehand act as defaults. The
 * items must therefore be read first. The archive extension comes last and follows from the
 * archiver, so a bad maintenance day raises before it is set.
 */
#include "run/interpret_settings.h"

#include "base/failure.h"
#include "run/number_reader.h"

namespace kormel::run {

void InterpretSettings(base::RunSettings& settings) {
  const auto& items = settings.items;
  if (base::FirstLetterIs(items[base::item::kFatalErrors], 'Y')) settings.fatalErrors = base::kYes;
  if (base::FirstLetterIs(items[base::item::kTransmissionHistory], 'Y')) {
    settings.transmissionHistory = base::kYes;
  }
  // The first letter decides alone: "lha" and "lzh" both choose lzh.
  if (base::FirstLetterIs(items[base::item::kArchiver], 'A')) {
    settings.archiver = base::ArchiverKind::arj;
  } else if (base::FirstLetterIs(items[base::item::kArchiver], 'L')) {
    settings.archiver = base::ArchiverKind::lzh;
  } else if (base::FirstLetterIs(items[base::item::kArchiver], 'Z')) {
    settings.archiver = base::ArchiverKind::zip;
  }
  if (base::FirstLetterIs(items[base::item::kArchivePeriod], 'D')) {
    settings.archivePeriod = base::ArchivePeriod::daily;
  } else if (base::FirstLetterIs(items[base::item::kArchivePeriod], 'M')) {
    settings.archivePeriod = base::ArchivePeriod::monthly;
  }
  {
    // The block limits the subject to the reading of this one number.
    const base::FailureSubject subject(
        "", base::ItemSubject(settings, base::item::kMaintenanceDay, true));
    settings.maintenanceDay = IntegerOfItem(items[base::item::kMaintenanceDay]);
  }
  switch (settings.archiver) {
    case base::ArchiverKind::arj: settings.archiveExtension = "ARJ"; break;
    case base::ArchiverKind::lzh: settings.archiveExtension = "LZH"; break;
    case base::ArchiverKind::zip: settings.archiveExtension = "ZIP"; break;
    case base::ArchiverKind::none: break;
  }
}

}  // namespace kormel::run
