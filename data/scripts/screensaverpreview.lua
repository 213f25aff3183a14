-- The screensaver's preview in a small window: three computer riders on the
-- default track at normal speed (the preview should cost little), the
-- camera following the first.

g_pszTrackFilename = "tracks/long.tra"
g_bPlayer = 0
g_bFastMotion = 0
g_bMapMode = 0

dofile("scripts/airace.lua")

NUM_COMPUTER_RIDERS = 3
