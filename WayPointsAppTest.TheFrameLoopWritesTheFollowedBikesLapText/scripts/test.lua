
n = n or {InitApp = 0, InitScene = 0, UpdateScene = 0, PreRenderScene = 0, RenderScene = 0}
function InitApp() n.InitApp = n.InitApp + 1 end
function InitScene() n.InitScene = n.InitScene + 1 end
function UpdateScene(dt) n.UpdateScene = n.UpdateScene + 1 end
function PreRenderScene() n.PreRenderScene = n.PreRenderScene + 1 end
function RenderScene() n.RenderScene = n.RenderScene + 1 end
