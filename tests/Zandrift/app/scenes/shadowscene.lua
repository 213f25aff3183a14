-- Ten swaying skinned posts in two rows of five on a flat ground (the back
-- row shifted by half a gap, so that no post hides another), lit by the
-- directional light from the left and behind the camera, every post casting
-- its own projected shadow onto the ground.
--
-- Until the camera exists the scene names its view and the ground's extent
-- in globals for whoever runs it: g_Camera (eye and target) and g_Ground
-- (height and the rectangle of scenes/ground.x).
g_Camera = {eye = {0, -20, 20}, target = {0, 5, 0}}
g_Ground = {z = 0, x0 = -16, y0 = -8, x1 = 16, y1 = 18}
g_Posts = {}

function InitApp()
end

function InitScene()
	zd.CameraSetProjection(1, 200, 0.785398)
	zd.AmbientLightSetColor(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45, 0.45, 0.45)
	zd.DirectionalLightSetColor(1, 1, 1)
	zd.DirectionalLightSetDirection(1, 0.3, -0.8)

	-- The ground is drawn before the shadow pass, as the terrain is, and
	-- casts no shadow itself.
	g_nGround = zd.MeshCreate("scenes/ground.x")
	zd.MeshEnableRenderShadow(g_nGround, 0)
	zd.MeshSetPriority(g_nGround, 2)

	for row = 0, 1 do
		for column = 0, 4 do
			local post = zd.MeshCreate("scenes/post.x")
			zd.MeshSetTransform(post, -8 + 4 * column + 2 * row, 8 * row, 0, 0)
			-- Shadow pass 1 (the frame's), each post in a group of its own,
			-- the projection two radii wide.
			zd.MeshEnableRenderShadow(post, 1, 2, #g_Posts, 1)
			zd.MeshPlayAnimation(post, 0)
			g_Posts[#g_Posts + 1] = post
		end
	end
	zd.ObjectsCreate()
end

function UpdateScene(dt)
end

function PreRenderScene()
end

function RenderScene()
end
