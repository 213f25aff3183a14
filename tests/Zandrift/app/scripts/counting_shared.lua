-- Counters kept across Recreate: the globals survive, the script runs again.
calls = calls or {InitApp = 0, InitScene = 0, UpdateScene = 0, PreRenderScene = 0, RenderScene = 0}
steps = steps or 0
script_name = "scripts/counting.lua"
