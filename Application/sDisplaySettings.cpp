/*
 * Provides the one settings record shared process-wide, zeroed until it is written.
 */
#include "Application/sDisplaySettings.h"

sDisplaySettings g_displaySettings;
