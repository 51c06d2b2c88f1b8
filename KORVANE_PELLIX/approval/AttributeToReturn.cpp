/*
 * Reads one requested attribute from JSON; a value that is no object leaves all three defaults
 * standing.
 */
#include "KORVANE_PELLIX/approval/AttributeToReturn.h"

AttributeToReturn::AttributeToReturn(const JSON& json) {
  if (!json.is_object()) return;
  attributeType = stringField(json, "attributeType").value_or("");
  require = boolField(json, "require").value_or(false);
  attributeDesc = stringField(json, "attributeDesc").value_or("");
}
